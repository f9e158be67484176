#include "browser/locator.hpp"

#include "browser/errors.hpp"
#include "browser/internal.hpp"
#include "browser/page_scripts.hpp"

#include <algorithm>
#include <cctype>
#include <functional>

namespace fs = std::filesystem;

namespace tavno::cdp {

namespace {

using detail::Clock;
using detail::Json;
using detail::LocatorStep;

// One use of a locator. The page objects it creates live in one object group, released after.
class Resolution {
  public:
    Resolution(detail::PageState& page, Clock::time_point deadline)
        : p_(page), deadline_(deadline), group_(detail::next_object_group()) {}
    ~Resolution() {
        try {
            p_.post("Runtime.releaseObjectGroup", {{"objectGroup", group_}});
        } catch (...) {
        }
    }
    Resolution(const Resolution&) = delete;
    Resolution& operator=(const Resolution&) = delete;

    Json call(const std::string& method, Json params) {
        return p_.call(method, std::move(params), deadline_);
    }
    Json call_until(const std::string& method, Json params, Clock::time_point deadline) {
        return p_.call(method, std::move(params), deadline);
    }

    // Runtime.callFunctionOn on an object; a page exception becomes EvaluationError.
    Json call_function(const std::string& object_id, const std::string& function, Json args,
                       bool by_value) {
        Json r = call("Runtime.callFunctionOn", {{"functionDeclaration", function},
                                                 {"objectId", object_id},
                                                 {"arguments", std::move(args)},
                                                 {"returnByValue", by_value},
                                                 {"awaitPromise", true},
                                                 {"objectGroup", group_}});
        if (auto d = r.find("exceptionDetails"); d != r.end())
            throw EvaluationError(detail::exception_text(*d));
        return r["result"];
    }

    // The object id of a page array holding the matching elements, in document order.
    std::string elements(const std::vector<LocatorStep>& steps) {
        const bool kept = !p_.document_object.empty();
        try {
            return elements_from(p_.document_handle(deadline_), steps);
        } catch (const ProtocolError&) {
            if (!kept) throw;
            // The kept document may be gone with a navigation not heard of yet: ask afresh.
            p_.document_object.clear();
            return elements_from(p_.document_handle(deadline_), steps);
        }
    }

  private:
    std::string elements_from(std::string current, const std::vector<LocatorStep>& steps) {
        bool is_array = false;
        for (std::size_t i = 0; i < steps.size();) {
            if (steps[i].kind == LocatorStep::Kind::Role) {
                current = role_step(current, is_array, steps[i]);
                is_array = true;
                ++i;
                continue;
            }
            Json js = Json::array();
            for (; i < steps.size() && steps[i].kind != LocatorStep::Kind::Role; ++i)
                js.push_back(step_json(steps[i]));
            current = call_function(current, detail::scripts::resolve,
                                    Json::array({{{"value", js}}}), false)
                          .at("objectId")
                          .get<std::string>();
            is_array = true;
        }
        return current;
    }

    static Json step_json(const LocatorStep& s) {
        switch (s.kind) {
            case LocatorStep::Kind::Selector:
                return {{"k", "sel"}, {"s", s.text}};
            case LocatorStep::Kind::Filter:
                return {{"k", "filter"}, {"re", s.text}};
            case LocatorStep::Kind::Nth:
                return {{"k", "nth"}, {"n", s.index}};
            case LocatorStep::Kind::Role:
                break;
        }
        return nullptr;
    }

    // Roles and names come from the browser's accessibility tree (Accessibility.queryAXTree
    // matches names only exactly, so names are matched here).
    std::string role_step(const std::string& current, bool is_array, const LocatorStep& step) {
        std::vector<std::string> scopes;
        if (is_array) {
            const Json props =
                call("Runtime.getProperties", {{"objectId", current}, {"ownProperties", true}});
            std::vector<std::pair<long, std::string>> items;
            for (const auto& prop : props.value("result", Json::array())) {
                const std::string name = prop.value("name", "");
                if (name.empty() || !std::all_of(name.begin(), name.end(),
                                                 [](unsigned char c) { return std::isdigit(c); }))
                    continue;
                if (prop.contains("value") && prop["value"].contains("objectId"))
                    items.emplace_back(std::stol(name),
                                       prop["value"]["objectId"].get<std::string>());
            }
            std::sort(items.begin(), items.end());
            for (auto& it : items) scopes.push_back(std::move(it.second));
        } else {
            scopes.push_back(current);
        }
        std::vector<std::pair<long long, std::string>> found;
        for (const auto& scope : scopes) {
            long long self = -1;
            if (is_array)
                self = call("DOM.describeNode", {{"objectId", scope}})["node"].value(
                    "backendNodeId", -1LL);
            const Json tree =
                call("Accessibility.queryAXTree", {{"objectId", scope}, {"role", step.text}});
            for (const auto& n : tree.value("nodes", Json::array())) {
                if (n.value("ignored", false) || !n.contains("backendDOMNodeId")) continue;
                const long long id = n["backendDOMNodeId"].get<long long>();
                if (id == self) continue;
                std::string name;
                if (auto nm = n.find("name");
                    nm != n.end() && nm->contains("value") && (*nm)["value"].is_string())
                    name = (*nm)["value"].get<std::string>();
                found.emplace_back(id, std::move(name));
            }
        }
        if (step.name && !found.empty()) {
            Json names = Json::array();
            for (const auto& f : found) names.push_back(f.second);
            const Json match = call_function(
                current, detail::scripts::names_match,
                Json::array({{{"value", *step.name}}, {{"value", names}}}), true)["value"];
            std::vector<std::pair<long long, std::string>> kept;
            for (std::size_t i = 0; i < found.size(); ++i)
                if (match.is_array() && i < match.size() && match[i].get<bool>())
                    kept.push_back(found[i]);
            found.swap(kept);
        }
        Json args = Json::array();
        for (const auto& f : found) {
            const Json o =
                call("DOM.resolveNode", {{"backendNodeId", f.first}, {"objectGroup", group_}});
            args.push_back({{"objectId", o.at("object").at("objectId")}});
        }
        return call_function(current, detail::scripts::assemble, std::move(args), false)
            .at("objectId")
            .get<std::string>();
    }

    detail::PageState& p_;
    Clock::time_point deadline_;
    std::string group_;
};

std::string strict_error(const std::string& api, const std::string& description, int count) {
    return api + ": " + description + " resolved to " + std::to_string(count) +
           " elements; narrow it with first() or nth()";
}

using Then = std::function<void(Resolution&, const std::string& elements, const Json& result)>;

// Runs the page-side operation `op` on the locator's single element, retrying until it reports
// ok or the time limit passes; then `then` (input events), which is never retried.
Json act(detail::PageState& page, const std::vector<LocatorStep>& steps,
         const std::string& description, const std::string& api, int timeout_ms,
         const std::string& op, const Json& arg, const Then& then = {}) {
    const auto deadline = detail::deadline_in(timeout_ms);
    static constexpr int backoff_ms[] = {0, 20, 50, 100, 100, 500};
    std::string reason = "no element matches";
    bool committed = false;
    const auto timeout = [&] {
        return TimeoutError(api + ": Timeout " + std::to_string(timeout_ms) +
                            "ms exceeded waiting for " + description + " (" + reason + ")");
    };
    for (int attempt = 0;; ++attempt) {
        if (attempt > 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                    .count();
            const int pause =
                static_cast<int>(std::min<long long>(backoff_ms[std::min(attempt, 5)], left));
            if (pause > 0) page.wait(pause);
        }
        try {
            Resolution res(page, deadline);
            const std::string elements = res.elements(steps);
            const Json r =
                res.call_function(elements, detail::scripts::act,
                                  Json::array({{{"value", op}}, {{"value", arg}}}), true)["value"];
            const int count = r.value("count", 0);
            if (count > 1) throw Error(strict_error(api, description, count));
            if (count == 0) {
                reason = "no element matches";
            } else if (!r.value("ok", false)) {
                reason = r.value("reason", "element is not ready");
            } else {
                committed = true;
                if (then) then(res, elements, r);
                return r;
            }
        } catch (const TimeoutError&) {
            if (committed) throw timeout();
        } catch (const EvaluationError& e) {
            throw Error(api + ": " + e.what());
        } catch (const ProtocolError& e) {
            if (committed) throw;
            reason = e.what();  // e.g. the document changed under us
        }
        if (Clock::now() >= deadline) throw timeout();
    }
}

template <class F>
auto query_now(detail::PageState& page, const std::string& api, F f) {
    for (int attempt = 0;; ++attempt) {
        try {
            Resolution res(page, detail::deadline_in(page.default_timeout_ms));
            return f(res);
        } catch (const TimeoutError&) {
            throw TimeoutError(api + ": Timeout " + std::to_string(page.default_timeout_ms) +
                               "ms exceeded");
        } catch (const EvaluationError& e) {
            throw Error(api + ": " + e.what());
        } catch (const ProtocolError&) {
            if (attempt >= 2) throw;  // the document changed under us: try again
            page.wait(50);
        }
    }
}

}  // namespace

Locator::Locator(std::shared_ptr<detail::PageState> page, std::vector<LocatorStep> steps,
                 std::string description)
    : page_(std::move(page)), steps_(std::move(steps)), description_(std::move(description)) {}

Locator Locator::with(LocatorStep step, const std::string& description_suffix) const {
    auto steps = steps_;
    steps.push_back(std::move(step));
    return Locator(page_, std::move(steps), description_ + description_suffix);
}

Locator Locator::locator(const std::string& selector) const {
    return with({LocatorStep::Kind::Selector, selector, std::nullopt, 0},
                ".locator(" + nlohmann::json(selector).dump() + ")");
}

Locator Locator::get_by_role(const std::string& role,
                             const std::optional<std::string>& name) const {
    std::string d = ".get_by_role(" + nlohmann::json(role).dump();
    if (name) d += ", name=" + nlohmann::json(*name).dump();
    return with({LocatorStep::Kind::Role, role, name, 0}, d + ")");
}

Locator Locator::filter_has_text(const std::string& ecmascript_regex) const {
    return with({LocatorStep::Kind::Filter, ecmascript_regex, std::nullopt, 0},
                ".filter_has_text(" + nlohmann::json(ecmascript_regex).dump() + ")");
}

Locator Locator::first() const {
    return with({LocatorStep::Kind::Nth, "", std::nullopt, 0}, ".first()");
}

Locator Locator::nth(int index) const {
    return with({LocatorStep::Kind::Nth, "", std::nullopt, index},
                ".nth(" + std::to_string(index) + ")");
}

int Locator::count() const {
    return query_now(*page_, "locator.count", [&](Resolution& res) {
        const auto elements = res.elements(steps_);
        return res
            .call_function(elements, "function () { return this.length; }", Json::array(),
                           true)["value"]
            .get<int>();
    });
}

bool Locator::is_visible() const {
    return query_now(*page_, "locator.is_visible", [&](Resolution& res) {
        const auto elements = res.elements(steps_);
        const Json r = res.call_function(
            elements, detail::scripts::act,
            Json::array({{{"value", "visible"}}, {{"value", nullptr}}}), true)["value"];
        const int count = r.value("count", 0);
        if (count > 1) throw Error(strict_error("locator.is_visible", description_, count));
        return count == 1 && r.value("visible", false);
    });
}

void Locator::click(std::optional<int> timeout_ms) const {
    auto& p = *page_;
    act(p, steps_, description_, "locator.click", timeout_ms.value_or(p.default_timeout_ms),
        "click", nullptr, [&p](Resolution&, const std::string&, const Json& r) {
            const double x = r["x"].get<double>(), y = r["y"].get<double>();
            // Once pressed, the release must go out whatever the time limit says; an alert raised
            // by the click holds its reply back until a listener answers it.
            const auto input_deadline = detail::deadline_in(std::max(p.default_timeout_ms, 10000));
            std::vector<detail::Connection::Command> gesture = {
                {"Input.dispatchMouseEvent",
                 {{"type", "mouseMoved"}, {"x", x}, {"y", y}, {"button", "none"}}}};
            for (const char* type : {"mousePressed", "mouseReleased"})
                gesture.push_back({"Input.dispatchMouseEvent",
                                   {{"type", type},
                                    {"x", x},
                                    {"y", y},
                                    {"button", "left"},
                                    {"buttons", std::string(type) == "mousePressed" ? 1 : 0},
                                    {"clickCount", 1}}});
            // Sent together: the browser takes input in order, and a move that waits for the
            // next frame is delivered at once when the press follows it.
            p.mouse_x = x;
            p.mouse_y = y;
            p.call_all(gesture, input_deadline);
        });
    p.slow_mo();
}

void Locator::fill(const std::string& text, std::optional<int> timeout_ms) const {
    auto& p = *page_;
    act(p, steps_, description_, "locator.fill", timeout_ms.value_or(p.default_timeout_ms), "fill",
        text, [&](Resolution& res, const std::string&, const Json& r) {
            if (!r.value("typed", false)) return;
            const auto input_deadline = detail::deadline_in(std::max(p.default_timeout_ms, 10000));
            if (!text.empty()) {
                res.call_until("Input.insertText", {{"text", text}}, input_deadline);
                return;
            }
            for (const char* type : {"rawKeyDown", "keyUp"})
                res.call_until("Input.dispatchKeyEvent",
                               {{"type", type},
                                {"key", "Delete"},
                                {"code", "Delete"},
                                {"windowsVirtualKeyCode", 46}},
                               input_deadline);
        });
    p.slow_mo();
}

void Locator::select_option_by_label(const std::string& label,
                                     std::optional<int> timeout_ms) const {
    auto& p = *page_;
    act(p, steps_, description_, "locator.select_option", timeout_ms.value_or(p.default_timeout_ms),
        "select", {{"by", "label"}, {"value", label}});
    p.slow_mo();
}

void Locator::select_option_by_value(const std::string& value,
                                     std::optional<int> timeout_ms) const {
    auto& p = *page_;
    act(p, steps_, description_, "locator.select_option", timeout_ms.value_or(p.default_timeout_ms),
        "select", {{"by", "value"}, {"value", value}});
    p.slow_mo();
}

OptionMatch Locator::select_option(const std::string& label_or_value,
                                   std::optional<int> timeout_ms) const {
    auto& p = *page_;
    const Json r = act(p, steps_, description_, "locator.select_option",
                       timeout_ms.value_or(p.default_timeout_ms), "select",
                       {{"by", "either"}, {"value", label_or_value}});
    p.slow_mo();
    return r.value("by", "") == "label" ? OptionMatch::label : OptionMatch::value;
}

void Locator::set_input_files(const fs::path& file, std::optional<int> timeout_ms) const {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec))
        throw Error("locator.set_input_files: the file does not exist: " +
                    detail::platform::utf8_text(file));
    const std::string absolute = detail::platform::utf8_text(fs::absolute(file, ec));
    auto& p = *page_;
    act(p, steps_, description_, "locator.set_input_files",
        timeout_ms.value_or(p.default_timeout_ms), "files", nullptr,
        [&](Resolution& res, const std::string& elements, const Json&) {
            const Json el = res.call_function(
                elements, detail::scripts::act,
                Json::array({{{"value", "element"}}, {{"value", nullptr}}}), false);
            res.call("DOM.setFileInputFiles",
                     {{"files", Json::array({absolute})}, {"objectId", el.at("objectId")}});
        });
    p.slow_mo();
}

std::string Locator::inner_text(int timeout_ms) const {
    const Json r =
        act(*page_, steps_, description_, "locator.inner_text", timeout_ms, "text", nullptr);
    return r.value("text", "");
}

void Locator::scroll_into_view_if_needed(int timeout_ms) const {
    act(*page_, steps_, description_, "locator.scroll_into_view_if_needed", timeout_ms, "scroll",
        nullptr);
    page_->slow_mo();
}

}  // namespace tavno::cdp
