/*
 * Gives the browser tests their surroundings: private HOME and XDG folders, one lazily started
 * driver and browser, fresh tabs and a small HTTP server. A global test environment sets the
 * variables before the first test, so the browser inherits them when a test first asks for it, and
 * at the end closes the browser before deleting the folder. TestServer listens on its own thread
 * and looks up each request in a route map that the test thread may change, with a mutex guarding
 * both sides.
 */
#include "test_support.hpp"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace fs = std::filesystem;

namespace tavno::cdp::test {

namespace {

// Members are destroyed in reverse order, so the browser would go before the driver that launched
// it.
struct Shared {
    std::unique_ptr<Driver> driver;
    std::unique_ptr<Browser> browser;
    fs::path home;
};

// A function-local static is built at first use, so callers do not depend on the initialization
// order of other source files.
Shared& shared() {
    static Shared s;
    return s;
}

// Runs before main's tests: isolates the browser's files, closes the browser at the end.
class Environment : public ::testing::Environment {
  public:
    void SetUp() override {
        // mkdtemp writes the chosen name over the six X's, so it needs a mutable buffer.
        std::string tmpl = (fs::temp_directory_path() / "tavno-cdp-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        shared().home = tmpl;
        ::setenv("HOME", tmpl.c_str(), 1);
        for (const char* v : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME",
                              "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
            const fs::path p = fs::path(tmpl) / v;
            fs::create_directories(p);
            // create_directories obeys the umask. Replacing the permissions gives exactly 0700,
            // which the XDG rules demand of the runtime directory.
            fs::permissions(p, fs::perms::owner_all, fs::perm_options::replace);
            ::setenv(v, p.c_str(), 1);
        }
    }
    void TearDown() override {
        // Both pointers are null when no test asked for a browser. The folder goes last because a
        // running browser may still write into it.
        if (shared().browser) shared().browser->close();
        if (shared().driver) shared().driver->stop();
        shared().browser.reset();
        shared().driver.reset();
        std::error_code ec;
        fs::remove_all(shared().home, ec);
    }
};

// Initializing this constant registers the environment before main runs the tests; GoogleTest then
// owns and deletes the object.
const auto* const kRegistered = ::testing::AddGlobalTestEnvironment(new Environment);

}  // namespace

fs::path test_temp_dir() { return shared().home; }

Browser& shared_browser() {
    auto& s = shared();
    // When launch throws, browser stays null and the driver is kept, so the next test that asks
    // tries the launch again.
    if (!s.browser) {
        if (!s.driver) s.driver = Driver::start();
        s.browser = s.driver->launch({.headless = true, .slow_mo_ms = 0, .channel = {}});
    }
    return *s.browser;
}

Tab new_tab() {
    Tab t;
    t.context = shared_browser().new_context();
    t.page = t.context->new_page();
    t.page->set_default_timeout(5000);
    return t;
}

std::string data_url(const std::string& html) {
    static const char* hex = "0123456789ABCDEF";
    std::string out = "data:text/html;charset=utf-8,";
    // The byte must be unsigned: a negative value is undefined for isalnum and would index hex out
    // of range. '<' (0x3C) becomes %3C, and '#' must be encoded or it would start the fragment.
    // Bytes of multi-byte UTF-8 characters pass unchanged.
    for (unsigned char c : html) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c >= 0x80) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

int count_processes_with(const std::string& needle) {
    // "[x]yz" keeps the pattern from matching the shell that runs pgrep.
    std::string pattern = "[" + needle.substr(0, 1) + "]";
    // Escapes regex characters so the needle matches literally: a.b becomes [a]\.b. The needle
    // must not be empty, as substr(1) would throw.
    for (char c : needle.substr(1)) {
        if (std::string_view(".[]()*+?{}|^$\\").find(c) != std::string_view::npos) pattern += '\\';
        pattern += c;
    }
    const std::string cmd = "pgrep -f -c -- '" + pattern + "'";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return -1;
    // pgrep prints a count even when nothing matches; no count means no pgrep, which must not
    // pass for "nothing left running".
    int n = -1;
    if (std::fscanf(p, "%d", &n) != 1) n = -1;
    ::pclose(p);
    return n;
}

TestServer::TestServer() {
    server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
        Handler h;
        {
            // The handler is copied under the lock but called after its release, so a slow one
            // does not hold up handle() or other requests.
            std::lock_guard lock(mu_);
            auto it = routes_.find(req.path);
            if (it != routes_.end()) h = it->second;
        }
        if (h)
            h(req, res);
        else
            res.status = 404;
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    // The port is bound before this thread starts, so port_ is set by then. The constructor then
    // waits for the loop to run, so a URL is reachable at once and stop() has a running loop to
    // end.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TestServer::~TestServer() {
    // stop() makes the listening call return; the join must follow, since the thread still uses
    // members that are about to be destroyed.
    server_.stop();
    thread_.join();
}

void TestServer::html(const std::string& path, const std::string& body) {
    handle(path, [body](const httplib::Request&, httplib::Response& res) {
        res.set_content(body, "text/html; charset=utf-8");
    });
}

void TestServer::handle(const std::string& path, Handler handler) {
    std::lock_guard lock(mu_);
    // A second registration for a path replaces the first; a request already being handled keeps
    // its own copy.
    routes_[path] = std::move(handler);
}

std::string TestServer::origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::string TestServer::url(const std::string& path) const { return origin() + path; }

}  // namespace tavno::cdp::test
