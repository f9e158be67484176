/*
 * Runs the portal's HTTP server on a background thread and gives tests one object to set it up and
 * read back what it received. The setters and getters pass straight to the shared PortalState,
 * which the request handlers also use, so they work before, during and after serving. Starting
 * brings up the reset listener, binds the port and then launches the accept loop; stopping
 * releases held requests, ends the loop, joins the thread and closes the reset listener last.
 */
#include "portal_site.hpp"

#include <chrono>
#include <stdexcept>
#include <thread>

#include <httplib.h>

#include "portal_routes.hpp"

namespace tavno::testing {

namespace {

// The portal is reachable from this machine only.
constexpr char host[] = "127.0.0.1";

}  // namespace

struct PortalSite::Server {
    explicit Server(std::filesystem::path site_dir) : state(std::move(site_dir)) {
        add_portal_routes(http, state);
        // Reads the path from state because the parameter has already been moved from.
        http.set_mount_point("/app/static", (state.site_dir / "static").string());
        http.set_file_extension_and_mimetype_mapping("css", "text/css; charset=utf-8");
        http.set_file_extension_and_mimetype_mapping("js", "text/javascript; charset=utf-8");
        // A browser's idle keep-alive connection would otherwise hold up stop() for seconds.
        http.set_keep_alive_timeout(1);
        http.set_exception_handler(
            [](const httplib::Request&, httplib::Response& res, std::exception_ptr error) {
                res.status = 500;
                // The error arrives as an exception_ptr, so it has to be rethrown to get at its
                // text, which becomes the body of the 500 answer.
                try {
                    std::rethrow_exception(error);
                } catch (const std::exception& e) {
                    res.set_content(e.what(), "text/plain; charset=utf-8");
                }
            });
    }

    // Declared before http because the routes hold a reference to it: members are destroyed in
    // reverse order, so the server goes first.
    PortalState state;
    httplib::Server http;
    std::thread thread;
    int port = 0;
};

std::filesystem::path default_site_dir() { return TAVNO_PORTAL_SITE_DIR; }

PortalSite::PortalSite(std::filesystem::path site_dir)
    : server_(std::make_unique<Server>(std::move(site_dir))) {}

PortalSite::~PortalSite() { stop(); }

void PortalSite::start(unsigned short port) {
    if (server_->port != 0) throw std::runtime_error("the portal site starts only once");
    PortalState& state = server_->state;
    state.resets.start([&state](const std::string& target) { note_reset_save(state, target); });
    // Port 0 takes any free port; a fixed one such as 8080 yields 8080, or -1 when binding fails.
    const int bound = port == 0 ? server_->http.bind_to_any_port(host)
                                : (server_->http.bind_to_port(host, port) ? port : -1);
    if (bound <= 0)
        throw std::runtime_error("cannot listen on " + std::string(host) + ":" +
                                 std::to_string(port));
    // Stays set after stop(), so the URLs remain readable and a second start() throws.
    server_->port = bound;
    server_->thread = std::thread([this] { server_->http.listen_after_bind(); });
    // stop() only reaches a server whose accept loop has begun.
    while (!server_->http.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void PortalSite::stop() {
    // Not joinable before start() or after an earlier stop(), so the destructor may follow an
    // explicit stop().
    if (!server_->thread.joinable()) return;
    // The server waits for its handlers, so a held request must be let go first.
    server_->state.stop_holding();
    server_->http.stop();
    server_->thread.join();
    server_->state.resets.stop();
}

std::string PortalSite::base_url() const {
    return "http://" + std::string(host) + ":" + std::to_string(server_->port);
}

std::string PortalSite::login_url() const { return base_url() + "/app/login.php?prev=%2Fapp%2F"; }

std::string PortalSite::call_list_url() const { return base_url() + "/app/call_list_my.php"; }

void PortalSite::set_list(ListSetup list) { server_->state.book.set_list(list); }

std::size_t PortalSite::add_call(CallSetup call) {
    return server_->state.book.add(std::move(call));
}

std::vector<CallRecord> PortalSite::calls() const { return server_->state.book.records(); }

CallRecord PortalSite::call(std::string_view serial) const {
    // calls() returns a copy, so moving a record out leaves the book untouched. With duplicate
    // serials the earliest added wins.
    for (CallRecord& record : calls())
        if (record.serial == serial) return std::move(record);
    throw std::out_of_range("the portal has no call " + std::string(serial));
}

std::vector<LoginRecord> PortalSite::logins() const { return server_->state.book.logins(); }

void PortalSite::set_activity_listener(std::function<void(const std::string&)> listener) {
    server_->state.set_listener(std::move(listener));
}

void PortalSite::expire_sessions_after(std::size_t completions) {
    server_->state.expire_sessions_after(completions);
}

void PortalSite::plan_outage(Outage outage) { server_->state.plan_outage(outage); }

int PortalSite::repeated_completions() const {
    int repeated = 0;
    for (const CallRecord& record : calls()) repeated += record.repeated_completions;
    return repeated;
}

}  // namespace tavno::testing
