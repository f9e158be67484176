/*
 * Moves a saved browser session between a JSON file and a browser context, in both directions.
 * Cookies go through browser-level protocol calls that name the context, while localStorage can be
 * reached only from a document of its origin. So applying and collecting share a helper page that
 * visits one http or https origin after another and runs a script there. Reading a file is a
 * separate step that turns each refused input into a StorageStateRefused carrying the file's name.
 */
#include "browser/storage_state.hpp"

#include "browser/errors.hpp"
#include "browser/platform.hpp"
#include "jobs/json_limits.hpp"

#include <cstdint>
#include <fstream>
#include <stdexcept>

namespace tavno::cdp::detail {

namespace {

// A session of a few sites holds kilobytes of cookies and at most a few megabytes of localStorage
// (a browser keeps about 5 MB per site); a file beyond this is no session of ours.
constexpr std::uintmax_t kMaxStorageStateBytes = std::uintmax_t{64} << 20;

// The shift turns the limit back into megabytes for the message: 67,108,864 >> 20 gives 64.
StorageStateRefused too_large(const std::string& file) {
    return StorageStateRefused(
        "파일이 너무 큽니다 (" + std::to_string(kMaxStorageStateBytes >> 20) + " MB 초과).", file);
}

// A page of the context whose every request is answered by us with an empty document, so that
// any origin can be opened without touching the network (to read or write its localStorage).
class OriginPage {
  public:
    explicit OriginPage(const std::shared_ptr<ContextState>& context)
        : page_(PageState::open(context, true)) {
        // The page stores this handler, so capturing a shared_ptr here would make the page own
        // itself and never be released.
        std::weak_ptr<PageState> weak = page_;
        page_->extra_event_handler = [weak](const Json& event) {
            auto p = weak.lock();
            if (!p || event.value("method", std::string()) != "Fetch.requestPaused") return;
            // A paused request waits until it is answered by its own requestId, so the id of the
            // event is sent back with the reply.
            p->post("Fetch.fulfillRequest",
                    {{"requestId", event["params"]["requestId"]},
                     {"responseCode", 200},
                     {"responseHeaders",
                      Json::array({{{"name", "Content-Type"}, {"value", "text/html"}}})},
                     {"body", "PGh0bWw+PC9odG1sPg=="}});  // "<html></html>"
        };
        // The handler is in place before interception starts, so no request can be paused without
        // something to answer it.
        page_->call("Fetch.enable", {{"patterns", Json::array({{{"urlPattern", "*"}}})}});
    }
    // The target is closed on each way out of a scope, exceptions included; copying is deleted
    // because two copies would close the same target.
    ~OriginPage() { page_->close_target(); }
    OriginPage(const OriginPage&) = delete;
    OriginPage& operator=(const OriginPage&) = delete;

    // Navigation comes first because a script sees only the localStorage of the document it runs
    // in. The two steps have separate time limits, so one call may take up to about twice
    // kManagementTimeout.
    Json evaluate_at(const std::string& origin, const std::string& script, const Json& arg) {
        page_->goto_url(origin + "/", static_cast<int>(kManagementTimeout.count()));
        return page_->evaluate(script, arg, Clock::now() + kManagementTimeout);
    }

  private:
    std::shared_ptr<PageState> page_;
};

// Fields the browser left out get defaults, so a saved cookie has all eight fields.
Json to_saved_cookie(const Json& c) {
    Json out = Json::object();
    out["name"] = c.value("name", "");
    out["value"] = c.value("value", "");
    out["domain"] = c.value("domain", "");
    out["path"] = c.value("path", "/");
    const bool session = c.value("session", false);
    // A session cookie is saved with -1, which to_cookie_param drops again, so it is restored as a
    // session cookie.
    out["expires"] = session ? Json(-1) : c.value("expires", Json(-1));
    out["httpOnly"] = c.value("httpOnly", false);
    out["secure"] = c.value("secure", false);
    out["sameSite"] = c.value("sameSite", "Lax");
    return out;
}

// Copies the listed keys only when present, leaving the browser to apply its own defaults; other
// keys in the file are not passed on.
Json to_cookie_param(const Json& c) {
    Json out = Json::object();
    for (const char* key :
         {"name", "value", "domain", "path", "httpOnly", "secure", "sameSite", "url"})
        if (c.contains(key)) out[key] = c[key];
    // An expiry of 0 or more is passed unchanged; -1 or a value that is not a number is left out,
    // which makes a session cookie.
    if (auto e = c.find("expires"); e != c.end() && e->is_number() && e->get<double>() >= 0)
        out["expires"] = *e;
    return out;
}

// Searching backwards from position 0 tests the prefix alone. An opaque origin such as "null"
// fails, as it has no address to open.
bool is_storable_origin(const std::string& origin) {
    return origin.rfind("http://", 0) == 0 || origin.rfind("https://", 0) == 0;
}

}  // namespace

Json read_storage_state(const std::filesystem::path& file) {
    const std::string name = platform::utf8_text(file);
    // Checked before a byte is read, as every file the program reads: a named pipe would block
    // for ever, and a huge file would be read whole.
    std::error_code error;
    // With the error code a missing file does not throw here; it passes both checks and is refused
    // when opening fails.
    const auto status = std::filesystem::status(file, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        throw StorageStateRefused("일반 파일이 아닙니다.", name);
    // On failure file_size returns the largest possible value, so without the test of the error
    // code it would be reported as too large.
    if (std::filesystem::is_regular_file(status) &&
        std::filesystem::file_size(file, error) > kMaxStorageStateBytes && !error)
        throw too_large(name);

    std::ifstream in(file, std::ios::binary);
    if (!in) throw StorageStateRefused("파일을 열 수 없습니다.", name);
    std::string text;
    char buffer[1 << 16];
    // The last read is usually short and sets the fail state, yet its bytes count: a file of
    // 70,000 bytes arrives as 65,536, then 4,464, and the next read gets none and ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        // The size may have grown since it was checked.
        if (text.size() > kMaxStorageStateBytes) throw too_large(name);
    }
    try {
        // The limits are checked on the raw text, before the parser builds anything from it.
        check_json_limits(text);
    } catch (const std::runtime_error& e) {
        throw StorageStateRefused(e.what(), name);
    }
    // With exceptions turned off, a syntax error gives a discarded value, so it shares one refusal
    // with valid JSON that is not an object.
    Json state = Json::parse(text, nullptr, false);
    if (state.is_discarded() || !state.is_object())
        throw StorageStateRefused("JSON 객체가 아닙니다.", name);
    return state;
}

// The callback runs only when there is at least one cookie to set. Missing or empty lists are
// skipped, not refused.
void apply_storage_state(const std::shared_ptr<ContextState>& context, const Json& state,
                         const std::function<void()>& meanwhile) {
    if (auto cookies = state.find("cookies");
        cookies != state.end() && cookies->is_array() && !cookies->empty()) {
        Json params = Json::array();
        for (const auto& c : *cookies) params.push_back(to_cookie_param(c));
        Connection& conn = *context->browser->conn;
        // Starting and finishing are split so that the callback's work overlaps the browser's.
        const auto setting = conn.start(conn.browser_session(), "Storage.setCookies",
                                        {{"cookies", params}, {"browserContextId", context->id}});
        try {
            meanwhile();
        } catch (...) {
            // If the callback throws, finish is never reached, so the pending call is given up
            // before the exception travels on.
            conn.abandon(setting);
            throw;
        }
        conn.finish(setting, Clock::now() + kManagementTimeout);
    }
    auto origins = state.find("origins");
    // Returning here saves opening a helper page that would have nothing to do.
    if (origins == state.end() || !origins->is_array() || origins->empty()) return;
    OriginPage page(context);
    for (const auto& o : *origins) {
        const std::string origin = o.value("origin", "");
        auto items = o.find("localStorage");
        if (!is_storable_origin(origin) || items == o.end() || !items->is_array()) continue;
        // The items travel as an argument, not as part of the script text, so quotes in names or
        // values need no escaping.
        page.evaluate_at(origin,
                         "(items) => { for (const { name, value } of items) "
                         "localStorage.setItem(name, value); }",
                         *items);
    }
}

Json collect_storage_state(const std::shared_ptr<ContextState>& context) {
    Json state = Json::object();
    state["cookies"] = Json::array();
    state["origins"] = Json::array();
    const Json cookies =
        context->browser->call("Storage.getCookies", {{"browserContextId", context->id}});
    for (const auto& c : cookies.value("cookies", Json::array()))
        state["cookies"].push_back(to_saved_cookie(c));
    // The set visits each origin once and in sorted order, so the order of entries does not depend
    // on the order of browsing.
    std::set<std::string> origins;
    for (const auto& o : context->seen_origins())
        if (is_storable_origin(o)) origins.insert(o);
    if (origins.empty()) return state;
    OriginPage page(context);
    for (const auto& origin : origins) {
        Json items = page.evaluate_at(
            origin,
            "() => { const out = []; for (let i = 0; i < localStorage.length; ++i) {"
            " const name = localStorage.key(i); out.push({ name, value: localStorage.getItem(name) "
            "}); }"
            " return out; }",
            nullptr);
        // Origins with nothing stored get no entry.
        if (!items.is_array() || items.empty()) continue;
        Json entry = Json::object();
        entry["origin"] = origin;
        entry["localStorage"] = items;
        state["origins"].push_back(entry);
    }
    return state;
}

}  // namespace tavno::cdp::detail
