#pragma once

// Shared state behind the public handles. A handle holds a shared_ptr to its state, so a
// Locator or Dialog outliving its Page fails cleanly instead of dangling.

#include "browser/connection.hpp"
#include "browser/dialog.hpp"
#include "browser/platform.hpp"
#include "browser/request_watch.hpp"

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace tavno::cdp::detail {

inline constexpr std::chrono::milliseconds kManagementTimeout{30000};

inline Clock::time_point deadline_in(int ms) {
    return Clock::now() + std::chrono::milliseconds(ms);
}

struct BrowserState {
    std::shared_ptr<Connection> conn;
    platform::Process proc;
    std::filesystem::path temp_root;
    int slow_mo_ms = 0;
    std::mutex close_mu;
    bool closed = false;
    // Set once the process group is gone and reaped, so that no later kill can reach a process
    // that has taken over its number.
    std::atomic<bool> process_gone{false};
    // The launch sets proc and conn while a kill from another thread may read them; whether the
    // kill has come is kept beside them, so that the launch ends what the kill could not reach.
    std::mutex started_mu;
    bool killed = false;

    Json call(const std::string& method, Json params = Json::object());
    // Browser.close, then the process group killed if still there, then the profile removed.
    void close() noexcept;
    // From any thread, without asking the browser anything: pending calls fail at once, the
    // process group is killed and the profile removed. close() still releases what is left.
    // While the browser starts, the launch fails at once instead.
    void kill() noexcept;
    void remove_profile() noexcept;
    // The launch's side: false when a kill has come (the launch then ends the browser itself).
    bool not_killed();
    bool started(const platform::Process& process);
    bool connected(std::shared_ptr<Connection> connection);
};

// The browsers a driver has started and the one it is starting, shared with its kill switch.
struct DriverBrowsers {
    std::mutex mu;
    std::vector<std::weak_ptr<BrowserState>> browsers;
    // Stopped or killed: no browser starts any more.
    bool stopped = false;
};

struct PageState;

struct ContextState {
    std::shared_ptr<BrowserState> browser;
    std::string id;
    // A page opened while the browser was still setting the context's saved cookies, kept for
    // the first new_page(); released when the context closes.
    std::shared_ptr<PageState> opened_ahead;
    std::mutex mu;
    std::set<std::string> origins;  // every origin a frame of this context has shown
    std::atomic<bool> closed{false};

    void add_origin(const std::string& origin);
    std::set<std::string> seen_origins();
};

struct PageState : std::enable_shared_from_this<PageState> {
    struct Listener {
        std::uint64_t id;
        std::function<void(Dialog&)> fn;
        bool once;
    };

    std::shared_ptr<BrowserState> browser;
    std::shared_ptr<ContextState> context;
    std::shared_ptr<Connection> conn;
    std::shared_ptr<Session> session;
    std::string target_id;
    std::string main_frame_id;
    int default_timeout_ms = 30000;
    double mouse_x = 0, mouse_y = 0;

    std::vector<Listener> listeners;
    std::uint64_t next_listener_id = 1;
    bool dispatching_dialog = false;
    std::deque<Json> deferred_dialogs;
    std::deque<std::string> loaded_loaders;  // loader ids whose document fired "load"
    std::function<void(const Json&)> extra_event_handler;
    // The page's requests while a step watches them; the Network domain is enabled at the first
    // watch only, so that a page nobody watches pays nothing for it.
    RequestWatch request_watch;
    bool network_enabled = false;
    // The page's document and the locator's page function as page objects, kept until the main
    // frame navigates, so that a locator neither asks for the document nor sends the function's
    // text again at every use. Empty when not fetched yet.
    std::string document_object;
    std::string locate_function;
    // Counts the documents forgotten, so that objects fetched while the page navigated away are
    // not kept for the new document.
    std::uint64_t documents_forgotten = 0;
    // The main frame's document has loaded and its objects are not kept yet: a wait fetches them
    // within its length, so the locator use after a click that navigated and the fixed wait that
    // follows it does not pay for them.
    bool document_objects_wanted = false;

    // The document's page object, fetched (with the locator's function) when not kept.
    std::string document_handle(Clock::time_point deadline);
    // The locator's page function (scripts::kLocate), fetched (with the document) when not kept.
    std::string locate_handle(Clock::time_point deadline);
    // Forgets both, for a document that is gone.
    void forget_document();
    void fetch_document_objects(Clock::time_point deadline);

    // Opens a new page in the context (background: without bringing it to the front).
    static std::shared_ptr<PageState> open(const std::shared_ptr<ContextState>& context,
                                           bool background);

    Json call(const std::string& method, Json params, Clock::time_point deadline);
    Json call(const std::string& method, Json params = Json::object());
    std::vector<Json> call_all(const std::vector<Connection::Command>& commands,
                               Clock::time_point deadline);
    void post(const std::string& method, Json params);
    bool pump_until(Clock::time_point deadline, const std::function<bool()>& pred);
    void wait(int ms);
    // A wait that ends early once `done` holds, tested after every event the page handles; true
    // when it did.
    bool wait_until(int ms, const std::function<bool()>& done);
    void slow_mo();

    void goto_url(const std::string& url, int timeout_ms);
    Json evaluate(const std::string& script, const Json& arg, Clock::time_point deadline);
    void close_target() noexcept;

    void on_event(const Json& event);
    void handle_dialog(const Json& params);
};

struct DialogState {
    std::weak_ptr<PageState> page;
    std::string type, message, default_prompt;
    bool handled = false;
};

std::string next_object_group();
// Readable text of a Runtime exceptionDetails object.
std::string exception_text(const Json& details);
// A RemoteObject's value (returned by value) as JSON.
Json remote_value(const Json& remote);

}  // namespace tavno::cdp::detail
