#include "browser/browser.hpp"

#include "browser/errors.hpp"
#include "browser/internal.hpp"
#include "browser/profile_folders.hpp"
#include "browser/storage_state.hpp"

#include <thread>

namespace fs = std::filesystem;

namespace tavno::cdp {

namespace detail {

Json BrowserState::call(const std::string& method, Json params) {
    return conn->call(conn->browser_session(), method, std::move(params),
                      Clock::now() + kManagementTimeout);
}

void BrowserState::close() noexcept {
    std::lock_guard lock(close_mu);
    if (closed) return;
    closed = true;
    try {
        if (conn && !conn->is_closed())
            conn->call(conn->browser_session(), "Browser.close", Json::object(), deadline_in(3000));
    } catch (...) {
    }
    if (conn) conn->mark_closed("cdp: the browser has been closed");
    // A process reaped already is never signalled again: its number may be another's by now.
    if (proc.pid > 0 && !process_gone) {
        platform::wait_exit(proc, std::chrono::milliseconds(5000));
        platform::kill_group(proc, std::chrono::milliseconds(2000));
        process_gone = true;
    }
    if (conn) {
        conn->shutdown();
    } else {
        platform::close_fd(proc.to_browser);
        platform::close_fd(proc.from_browser);
    }
    remove_profile();
}

void BrowserState::kill() noexcept {
    std::shared_ptr<Connection> connection;
    platform::Process process;
    {
        std::lock_guard lock(started_mu);
        killed = true;
        connection = conn;
        process = proc;
    }
    if (connection) connection->mark_closed("cdp: the browser has been ended");
    if (process.pid > 0 && !process_gone)
        platform::kill_group(process, std::chrono::milliseconds(2000));
    remove_profile();
}

bool BrowserState::not_killed() {
    std::lock_guard lock(started_mu);
    return !killed;
}

bool BrowserState::started(const platform::Process& process) {
    std::lock_guard lock(started_mu);
    proc = process;
    return !killed;
}

bool BrowserState::connected(std::shared_ptr<Connection> connection) {
    std::lock_guard lock(started_mu);
    conn = std::move(connection);
    return !killed;
}

// A browser that has just ended may still be letting go of its files. A killed one leaves its
// singleton folder behind too.
void BrowserState::remove_profile() noexcept {
    if (!temp_root.empty()) remove_singleton_folder(temp_root / "profile");
    for (int attempt = 0; attempt < 5 && !temp_root.empty(); ++attempt) {
        std::error_code ec;
        fs::remove_all(temp_root, ec);
        if (!ec && !fs::exists(temp_root, ec)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

}  // namespace detail

Browser::~Browser() { close(); }

bool Browser::is_connected() const { return s_->conn && !s_->conn->is_closed(); }

void Browser::close() { s_->close(); }

int Browser::process_id() const { return s_->proc.pid; }

fs::path Browser::profile_dir() const { return s_->temp_root / "profile"; }

std::unique_ptr<Context> Browser::new_context(const std::optional<fs::path>& storage_state) {
    std::optional<detail::Json> state;
    if (storage_state) state = detail::read_storage_state(*storage_state);
    auto cs = std::make_shared<detail::ContextState>();
    cs->browser = s_;
    cs->id = s_->call("Target.createBrowserContext", {{"disposeOnDetach", true}})
                 .at("browserContextId")
                 .get<std::string>();
    auto context = std::make_unique<Context>(cs);
    // A context's first cookies take the browser a while (a tenth to a quarter of a second): the
    // page that nearly always follows is opened meanwhile. Opening it ahead is only a head
    // start; should it fail, new_page() opens one in the usual way and reports why.
    if (state)
        detail::apply_storage_state(cs, *state, [&cs] {
            try {
                cs->opened_ahead = detail::PageState::open(cs, false);
            } catch (const Error&) {
            }
        });
    return context;
}

}  // namespace tavno::cdp
