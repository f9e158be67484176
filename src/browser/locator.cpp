/*
 * Finds elements in a page from a recorded chain of steps and acts on them. Building a chain only
 * copies steps; the page is asked when an action or query runs, and the chain is then resolved
 * from the document again, so elements replaced meanwhile are found. Actions go through act(),
 * which retries until the page-side check reports ok and then sends the input once. Queries go
 * through query_now(), which repeats only after protocol errors, while try_click() makes a single
 * attempt. All of them work through a Resolution, which turns role steps into elements with the
 * accessibility tree and leaves the other steps to the kept page function.
 */
#include "browser/locator.hpp"

#include "browser/errors.hpp"
#include "browser/internal.hpp"
#include "browser/page_scripts.hpp"
#include "browser/role_names.hpp"

#include <algorithm>
#include <cctype>
#include <functional>

namespace fs = std::filesystem;

namespace tavno::cdp {

namespace {

using detail::Clock;
using detail::Json;
using detail::LocatorStep;

// Calls the kept page function (`this`) on the object given first.
constexpr const char* kApplyKept = "function (self, ...args) { return this.apply(self, args); }";

// One use of a locator. The page objects it creates live in one object group, released after;
// a use that created none sends no release, which the page would otherwise take in before the
// next command.
class Resolution {
  public:
    // The deadline is shared by the calls of this use, so a chain with several role lookups has to
    // fit into one limit, not one limit per lookup.
    Resolution(detail::PageState& page, Clock::time_point deadline)
        : p_(page), deadline_(deadline), group_(detail::next_object_group()) {}
    // An exception leaving a destructor would end the program, and this one may also run while
    // another error unwinds, so a failed release is dropped.
    ~Resolution() {
        if (!group_used_) return;
        try {
            p_.post("Runtime.releaseObjectGroup", {{"objectGroup", group_}});
        } catch (...) {
        }
    }
    // A copy would hold the same group name, and its destructor would release objects the first
    // one still uses.
    Resolution(const Resolution&) = delete;
    Resolution& operator=(const Resolution&) = delete;

    Json call(const std::string& method, Json params) {
        return p_.call(method, std::move(params), deadline_);
    }
    // For input that follows a successful check: fill() passes a fresh deadline here, so the
    // typing still has time when the check used up nearly all of the operation's own.
    Json call_until(const std::string& method, Json params, Clock::time_point deadline) {
        return p_.call(method, std::move(params), deadline);
    }

    // Runtime.callFunctionOn on an object; a page exception becomes EvaluationError.
    Json call_function(const std::string& object_id, const std::string& function, Json args,
                       bool by_value) {
        // A result by value leaves nothing in the group; a page exception leaves its object, and
        // a call that failed may have left anything.
        group_used_ = group_used_ || !by_value;
        Json r;
        try {
            r = call("Runtime.callFunctionOn", {{"functionDeclaration", function},
                                                {"objectId", object_id},
                                                {"arguments", std::move(args)},
                                                {"returnByValue", by_value},
                                                {"awaitPromise", true},
                                                {"objectGroup", group_}});
        } catch (...) {
            group_used_ = true;
            throw;
        }
        if (auto d = r.find("exceptionDetails"); d != r.end()) {
            group_used_ = true;
            throw EvaluationError(detail::exception_text(*d));
        }
        // This is the RemoteObject, not the plain value: with by_value the caller still takes
        // "value" out of it, otherwise "objectId".
        return r["result"];
    }

    // Resolves the steps and runs `op` (see scripts::kLocate) on what they match, in one call to
    // the page after the lookups of any role steps.
    Json run(const std::vector<LocatorStep>& steps, const std::string& op, const Json& arg,
             bool by_value) {
        // Read before the run, because the run fetches a missing document itself. Only a handle
        // that was already there can be stale; an error with a fresh one goes to the caller, which
        // has its own retry.
        const bool kept = !p_.document_object.empty();
        try {
            return run_from_document(steps, op, arg, by_value);
        } catch (const ProtocolError&) {
            if (!kept) throw;
            // The kept document may be gone with a navigation not heard of yet: ask afresh.
            p_.forget_document();
            return run_from_document(steps, op, arg, by_value);
        }
    }

  private:
    // Splits the chain at its last role step. The steps before it are resolved by a recursive
    // call, which deals with earlier role steps in the same way; the role is looked up within
    // their result, and the steps after it run in the page.
    Json run_from_document(const std::vector<LocatorStep>& steps, const std::string& op,
                           const Json& arg, bool by_value) {
        const auto last_role = std::find_if(steps.rbegin(), steps.rend(), [](const LocatorStep& s) {
            return s.kind == LocatorStep::Kind::role;
        });
        // base() points one past the role step found. For [selector, role, nth] the tail is [nth]
        // and `before` is [selector]. Without a role step it equals steps.begin(), so the whole
        // chain is the tail.
        const auto tail_begin = last_role.base();
        // Stands in for the role's {name, names} when there is no role step, so that args[0]
        // exists and the later arguments keep their positions.
        Json args = Json::array({{{"value", nullptr}}});
        // With a role step, the steps after it start from the role's elements, not from `this`.
        const std::string self = p_.document_handle(deadline_);
        if (last_role != steps.rend()) {
            const std::vector<LocatorStep> before(steps.begin(), std::prev(tail_begin));
            Scope scope = Scope::document;
            std::string scope_object = self;
            if (!before.empty()) {
                // Narrowed to one element, the scope comes back as that element (or null), which
                // saves listing an array's members.
                const bool single = before.back().kind == LocatorStep::Kind::nth;
                scope = single ? Scope::element : Scope::elements;
                // A null result has no objectId and becomes an empty string, for which
                // role_arguments() looks up nothing. An nth step beyond the last element thus
                // leads to a role step without elements, not to a search of the whole document.
                scope_object =
                    run_from_document(before, single ? "scope" : "elements", nullptr, false)
                        .value("objectId", "");
            }
            args = role_arguments(scope_object, scope, *last_role);
        }
        Json steps_json = Json::array();
        for (auto it = tail_begin; it != steps.end(); ++it) steps_json.push_back(step_json(*it));
        // The order is the page function's parameter order: role data, steps, op, arg, then the
        // role's elements. With two elements and the document put in front, the call carries
        // [document, role, steps, op, arg, e1, e2].
        Json call_args =
            Json::array({args[0], {{"value", steps_json}}, {{"value", op}}, {{"value", arg}}});
        for (std::size_t i = 1; i < args.size(); ++i) call_args.push_back(args[i]);
        // The call's own `this` is the kept function, so the document travels as the first
        // argument and kApplyKept makes it `this` again.
        call_args.insert(call_args.begin(), Json::object({{"objectId", self}}));
        const Json r =
            call_function(p_.locate_handle(deadline_), kApplyKept, std::move(call_args), by_value);
        // A script result of undefined carries no value and comes back as null here.
        return by_value ? r.value("value", Json()) : r;
    }

    static Json step_json(const LocatorStep& s) {
        switch (s.kind) {
            case LocatorStep::Kind::selector:
                return {{"k", "sel"}, {"s", s.text}};
            case LocatorStep::Kind::filter:
                return {{"k", "filter"}, {"re", s.text}};
            case LocatorStep::Kind::nth:
                return {{"k", "nth"}, {"n", s.index}};
            case LocatorStep::Kind::role:
                break;
        }
        // Not reached from run_from_document(), whose tail starts after the last role step.
        return nullptr;
    }

    std::vector<Json> call_all(std::vector<detail::Connection::Command> commands) {
        if (commands.empty()) return {};
        return p_.call_all(commands, deadline_);
    }

    // What a role step looks in: the document, the one element (none when the object is empty)
    // or the array of elements that the steps before it found.
    enum class Scope { document, element, elements };

    // Roles and names come from the browser's accessibility tree (Accessibility.queryAXTree
    // matches names only exactly, so the page matches names). The lookups of each kind go out
    // together. Returns the call arguments that stand for the step: {name, names}, then the
    // elements.
    Json role_arguments(const std::string& scope_object, Scope scope, const LocatorStep& step) {
        const bool scoped = scope != Scope::document;
        std::vector<std::string> scopes;
        // The members of a page array can only be reached as its properties. Names that are not
        // all digits, such as "length", are skipped. The indexes are sorted as numbers, since as
        // text "10" would come before "2" and later nth steps would count in the wrong order.
        if (scope == Scope::elements) {
            const Json props = call("Runtime.getProperties",
                                    {{"objectId", scope_object}, {"ownProperties", true}});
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
        } else if (!scope_object.empty()) {
            scopes.push_back(scope_object);
        }
        // Per scope: its own node (a scope is no match of itself) when scoped, then its tree.
        std::vector<detail::Connection::Command> lookups;
        // A scoped lookup adds two commands per scope and an unscoped one adds one; the loop over
        // the replies relies on exactly this layout.
        for (const auto& scope : scopes) {
            if (scoped) lookups.push_back({"DOM.describeNode", {{"objectId", scope}}});
            lookups.push_back(
                {"Accessibility.queryAXTree", {{"objectId", scope}, {"role", step.text}}});
        }
        const std::vector<Json> replies = call_all(std::move(lookups));
        std::vector<long long> ids;
        Json names = Json::array();
        for (std::size_t r = 0; r < replies.size(); ++r) {
            long long self = -1;
            // The r++ steps from the scope's description to its tree. For two scopes the replies
            // are node, tree, node, tree, so the trees are read at 1 and 3. Unscoped, self stays
            // -1 and excludes nothing.
            if (scoped) self = replies[r++]["node"].value("backendNodeId", -1LL);
            for (const auto& n : replies[r].value("nodes", Json::array())) {
                // A node without a DOM node behind it cannot be resolved to an element, so it is
                // no candidate.
                if (n.value("ignored", false) || !n.contains("backendDOMNodeId")) continue;
                const long long id = n["backendDOMNodeId"].get<long long>();
                if (id == self) continue;
                std::string name;
                if (auto nm = n.find("name");
                    nm != n.end() && nm->contains("value") && (*nm)["value"].is_string())
                    name = (*nm)["value"].get<std::string>();
                // A first sieve that spares resolving nodes whose name cannot fit; the final
                // decision falls in the page, which is why the names are sent along.
                if (step.name && !detail::may_contain_name(name, *step.name)) continue;
                // Both lists grow together: names[i] must belong to the i-th element argument, so
                // a node skipped for one has to be skipped for the other.
                ids.push_back(id);
                names.push_back(std::move(name));
            }
        }
        std::vector<detail::Connection::Command> resolves;
        // Set before the commands go out, because a batch that fails halfway may already have put
        // objects into the group.
        group_used_ = group_used_ || !ids.empty();
        for (const long long id : ids)
            resolves.push_back(
                {"DOM.resolveNode", {{"backendNodeId", id}, {"objectGroup", group_}}});
        // A step without a name sends null, which differs from a step with an empty name. The
        // elements follow from args[1] on, so args[i + 1] goes with names[i].
        Json args = Json::array(
            {{{"value", {{"name", step.name ? Json(*step.name) : Json()}, {"names", names}}}}});
        for (const Json& o : call_all(std::move(resolves)))
            args.push_back({{"objectId", o.at("object").at("objectId")}});
        return args;
    }

    detail::PageState& p_;
    Clock::time_point deadline_;
    std::string group_;
    bool group_used_ = false;
};

std::string strict_error(const std::string& api, const std::string& description, int count) {
    return api + ": " + description + " resolved to " + std::to_string(count) +
           " elements; narrow it with first() or nth()";
}

using Then = std::function<void(Resolution&, const Json& result)>;

// Runs the page-side operation `op` on the locator's single element, retrying until it reports
// ok or the time limit passes; then `then` (input events), which is never retried.
Json act(detail::PageState& page, const std::vector<LocatorStep>& steps,
         const std::string& description, const std::string& api, int timeout_ms,
         const std::string& op, const Json& arg, const Then& then = {}) {
    const auto deadline = detail::deadline_in(timeout_ms);
    // Pauses before the second and later attempts are 20, 50, 100, 100 and then 500 ms each time.
    // The first entry is not used, as attempt 0 does not pause. A pause is cut to the time left:
    // with 300 ms to go, 500 becomes 300 and one more attempt follows.
    static constexpr int backoff_ms[] = {0, 20, 50, 100, 100, 500};
    std::string reason = "no element matches";
    bool committed = false;
    // Captures reason by reference, so the message gives the state seen last, for example that the
    // element was found but not ready.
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
            // Created anew per attempt and destroyed at the end of the try block, so no page
            // objects are held during the pause.
            Resolution res(page, deadline);
            const Json r = res.run(steps, op, arg, true);
            const int count = r.value("count", 0);
            // Ambiguity is not waited out: a plain Error matches none of the handlers below and
            // leaves act() at once.
            if (count > 1) throw Error(strict_error(api, description, count));
            if (count == 0) {
                reason = "no element matches";
            } else if (!r.value("ok", false)) {
                reason = r.value("reason", "element is not ready");
            } else {
                // Set before `then` runs, because input may have reached the page even when `then`
                // fails. From here on a timeout or protocol error is reported instead of retried;
                // another attempt could click or type twice.
                committed = true;
                if (then) then(res, r);
                return r;
            }
        } catch (const TimeoutError&) {
            if (committed) throw timeout();
        } catch (const EvaluationError& e) {
            // An exception from the page script ends the action at once, without using up the time
            // limit on further attempts.
            throw Error(api + ": " + e.what());
        } catch (const ProtocolError& e) {
            if (committed) throw;
            reason = e.what();  // e.g. the document changed under us
        }
        // Tested after the attempt, so even a limit of 0 ms starts one. It also ends the loop
        // after a timeout inside the attempt, which then gets the message with the reason.
        if (Clock::now() >= deadline) throw timeout();
    }
}

// Trusted mouse events at the point the page-side check chose (r: {x, y}).
void press_at(detail::PageState& p, const Json& r) {
    // r must be a click result that reported ok: reading a const object with [] has no fallback
    // for a missing x or y.
    const double x = r["x"].get<double>(), y = r["y"].get<double>();
    // Once pressed, the release must go out whatever the time limit says; an alert raised by the
    // click holds its reply back until a listener answers it.
    const auto input_deadline = detail::deadline_in(std::max(p.default_timeout_ms, 10000));
    std::vector<detail::Connection::Command> gesture = {
        {"Input.dispatchMouseEvent",
         {{"type", "mouseMoved"}, {"x", x}, {"y", y}, {"button", "none"}}}};
    // "buttons" is the set of buttons held after the event: 1 for the left one while pressed, 0
    // once it is released.
    for (const char* type : {"mousePressed", "mouseReleased"})
        gesture.push_back({"Input.dispatchMouseEvent",
                           {{"type", type},
                            {"x", x},
                            {"y", y},
                            {"button", "left"},
                            {"buttons", std::string(type) == "mousePressed" ? 1 : 0},
                            {"clickCount", 1}}});
    // Sent together: the browser takes input in order, and a move that waits for the next frame
    // is delivered at once when the press follows it.
    p.mouse_x = x;
    // The position is recorded before sending, so it is in the page state even if the gesture's
    // replies time out.
    p.mouse_y = y;
    p.call_all(gesture, input_deadline);
}

// Runs a query that does not wait for elements to appear. A protocol error is retried twice after
// 50 ms and passed on at the third attempt; each attempt has the full default timeout. A timeout
// or page exception ends it at once with the API name in front, and a plain Error from f passes
// unchanged.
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

// Works on a copy, so several locators can branch off one base without affecting each other; they
// share the page state. The description grows with the steps, e.g. .locator("li").nth(2), and
// appears in error messages.
Locator Locator::with(LocatorStep step, const std::string& description_suffix) const {
    auto steps = steps_;
    steps.push_back(std::move(step));
    return Locator(page_, std::move(steps), description_ + description_suffix);
}

// dump() quotes and escapes the selector for the description, and throws if the text is not valid
// UTF-8.
Locator Locator::locator(const std::string& selector) const {
    return with({LocatorStep::Kind::selector, selector, std::nullopt, 0},
                ".locator(" + nlohmann::json(selector).dump() + ")");
}

// Without a name the step keeps every node the role lookup offers, whatever it is called.
Locator Locator::get_by_role(const std::string& role,
                             const std::optional<std::string>& name) const {
    std::string d = ".get_by_role(" + nlohmann::json(role).dump();
    if (name) d += ", name=" + nlohmann::json(*name).dump();
    return with({LocatorStep::Kind::role, role, name, 0}, d + ")");
}

// The pattern is only stored here and sent to the page as text when the locator is used.
Locator Locator::filter_has_text(const std::string& ecmascript_regex) const {
    return with({LocatorStep::Kind::filter, ecmascript_regex, std::nullopt, 0},
                ".filter_has_text(" + nlohmann::json(ecmascript_regex).dump() + ")");
}

Locator Locator::first() const {
    return with({LocatorStep::Kind::nth, "", std::nullopt, 0}, ".first()");
}

Locator Locator::nth(int index) const {
    return with({LocatorStep::Kind::nth, "", std::nullopt, index},
                ".nth(" + std::to_string(index) + ")");
}

int Locator::count() const {
    return query_now(*page_, "locator.count", [&](Resolution& res) {
        return res.run(steps_, "count", nullptr, true).get<int>();
    });
}

// Answers for the present moment: no match is false rather than an error, but several matches
// throw, since it would be unclear which one is meant.
bool Locator::is_visible() const {
    return query_now(*page_, "locator.is_visible", [&](Resolution& res) {
        const Json r = res.run(steps_, "visible", nullptr, true);
        const int count = r.value("count", 0);
        if (count > 1) throw Error(strict_error("locator.is_visible", description_, count));
        return count == 1 && r.value("visible", false);
    });
}

// The slow-motion pause comes after a successful click only; a failed one throws past it.
void Locator::click(std::optional<int> timeout_ms) const {
    auto& p = *page_;
    act(p, steps_, description_, "locator.click", timeout_ms.value_or(p.default_timeout_ms),
        "click", nullptr, [&p](Resolution&, const Json& r) { press_at(p, r); });
    p.slow_mo();
}

// A single attempt that reports why it did not press instead of waiting, so the caller can decide
// about trying again. Page script exceptions still throw, as does a protocol error during the
// press itself.
ClickTry Locator::try_click(int timeout_ms) const {
    auto& p = *page_;
    Json r;
    try {
        Resolution res(p, detail::deadline_in(timeout_ms));
        r = res.run(steps_, "click", nullptr, true);
    } catch (const TimeoutError&) {
        return {.reason = "the page did not answer within " + std::to_string(timeout_ms) + "ms"};
    } catch (const EvaluationError& e) {
        throw Error(std::string("locator.try_click: ") + e.what());
    } catch (const ProtocolError& e) {
        return {.reason = e.what()};  // e.g. the document changed under us
    }
    const int count = r.value("count", 0);
    if (count > 1) return {.reason = strict_error("locator.try_click", description_, count)};
    if (count == 0) return {.absent = true, .reason = "no element matches"};
    if (!r.value("ok", false))
        return {.hidden = r.value("hidden", false),
                .covered = r.value("covered", false),
                .reason = r.value("reason", "element is not ready")};
    ClickTry pressed{.pressed = true, .reason = {}};
    try {
        press_at(p, r);
    } catch (const TimeoutError&) {
        // The gesture was sent but its replies did not come in time, as when an alert holds them
        // back. pressed stays true, so the caller does not take the click for one that never
        // happened.
        pressed.unconfirmed = true;
    }
    p.slow_mo();
    return pressed;
}

void Locator::fill(const std::string& text, std::optional<int> timeout_ms) const {
    auto& p = *page_;
    act(p, steps_, description_, "locator.fill", timeout_ms.value_or(p.default_timeout_ms), "fill",
        text, [&](Resolution& res, const Json& r) {
            // Without "typed" in the page's answer no input events are sent, and the page-side
            // operation was the whole fill.
            if (!r.value("typed", false)) return;
            const auto input_deadline = detail::deadline_in(std::max(p.default_timeout_ms, 10000));
            // Non-empty text goes in as one insertion. Empty text is sent as a press of the Delete
            // key, with the same code 46 that key_definition() gives it.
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
    // The page-side operation makes the choice itself, so there is no follow-up input and a failed
    // attempt can simply be repeated.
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
    // With "either" the page decides whether the text fits a label or a value and names the one
    // used in "by"; an answer other than "label" is returned as value.
    const Json r = act(p, steps_, description_, "locator.select_option",
                       timeout_ms.value_or(p.default_timeout_ms), "select",
                       {{"by", "either"}, {"value", label_or_value}});
    p.slow_mo();
    return r.value("by", "") == "label" ? OptionMatch::label : OptionMatch::value;
}

void Locator::set_input_files(const fs::path& file, std::optional<int> timeout_ms) const {
    std::error_code ec;
    // Checked before the page is asked, so a wrong path fails at once instead of after the time
    // limit. With an error code the test does not throw: a folder or an unreachable path also ends
    // here.
    if (!fs::is_regular_file(file, ec))
        throw Error("locator.set_input_files: the file does not exist: " +
                    detail::platform::utf8_text(file));
    // The browser is a separate process and may have another working directory, so a relative path
    // could name a different file there.
    const std::string absolute = detail::platform::utf8_text(fs::absolute(file, ec));
    auto& p = *page_;
    act(p, steps_, description_, "locator.set_input_files",
        timeout_ms.value_or(p.default_timeout_ms), "files", nullptr,
        [&](Resolution& res, const Json&) {
            // The check returned plain data, so the element is fetched again as a page object. It
            // belongs to the group of res, which stays alive until the file has been set. Both
            // calls use the action's own deadline.
            const Json el = res.run(steps_, "element", nullptr, false);
            res.call("DOM.setFileInputFiles",
                     {{"files", Json::array({absolute})}, {"objectId", el.at("objectId")}});
        });
    p.slow_mo();
}

// Waits for the element like an action, but leaves out the slow-motion pause because it only
// reads.
std::string Locator::inner_text(int timeout_ms) const {
    const Json r =
        act(*page_, steps_, description_, "locator.inner_text", timeout_ms, "text", nullptr);
    return r.value("text", "");
}

nlohmann::ordered_json Locator::evaluate(const std::string& function,
                                         const nlohmann::ordered_json& arg) const {
    return query_now(*page_, "locator.evaluate", [&](Resolution& res) {
        // "scope" gives an object only for a single element. The extra count below is made just to
        // tell several matches from none in the message.
        const Json element = res.run(steps_, "scope", nullptr, false);
        if (!element.contains("objectId")) {
            const int count = res.run(steps_, "count", nullptr, true).get<int>();
            if (count > 1) throw Error(strict_error("locator.evaluate", description_, count));
            throw Error("locator.evaluate: no element matches " + description_);
        }
        // The function is ours and called as it stands; only the argument comes from outside.
        const Json r = res.call_function(
            element["objectId"].get<std::string>(),
            "async function (arg) { return await (" + function + ")(this, arg); }",
            Json::array({{{"value", arg}}}), true);
        return r.value("value", Json());
    });
}

void Locator::scroll_into_view_if_needed(int timeout_ms) const {
    act(*page_, steps_, description_, "locator.scroll_into_view_if_needed", timeout_ms, "scroll",
        nullptr);
    page_->slow_mo();
}

}  // namespace tavno::cdp
