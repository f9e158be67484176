/*
 * Finds, starts and ends browser processes. launch() enters each browser's state in a list shared
 * with the kill switches, has the launcher thread spawn the process, then connects and waits for a
 * first reply. stop() and a pulled switch both set the stopped flag under the list's mutex and
 * then end the listed browsers outside it. Since a kill can arrive at any point of a launch,
 * launch() asks the state after each stage whether it may go on.
 */
#include "browser/driver.hpp"

#include "browser/errors.hpp"
#include "browser/internal.hpp"
#include "browser/profile_folders.hpp"

#include <condition_variable>
#include <deque>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace tavno::cdp {

namespace {

// Browsers are forked from this thread, which lives as long as the driver: on Linux the
// parent-death signal fires when the forking thread ends, not only the process.
class LauncherThread {
  public:
    // thread_ is declared last, so the mutex, the condition variable and the queue exist before
    // loop() uses them.
    LauncherThread() : thread_([this] { loop(); }) {}
    ~LauncherThread() {
        {
            std::lock_guard lock(mu_);
            stop_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    // Blocks until the launcher thread has run f, and rethrows here whatever f threw. That wait is
    // what lets the queue hold a mere reference to the local task, which cannot be copied into a
    // std::function. Calling it from the launcher thread itself would wait forever.
    template <class F>
    auto run(F f) -> decltype(f()) {
        std::packaged_task<decltype(f())()> task(std::move(f));
        auto result = task.get_future();
        {
            std::lock_guard lock(mu_);
            tasks_.emplace_back([&task] { task(); });
        }
        cv_.notify_all();
        return result.get();
    }

  private:
    void loop() {
        std::unique_lock lock(mu_);
        for (;;) {
            cv_.wait(lock, [this] { return stop_ || !tasks_.empty(); });
            // Tested after the wait, so tasks queued before the stop still run and their callers
            // get a result.
            if (tasks_.empty()) return;
            auto task = std::move(tasks_.front());
            tasks_.pop_front();
            // Released while the task runs, so that other threads can queue theirs.
            lock.unlock();
            task();
            lock.lock();
        }
    }
    std::mutex mu_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> tasks_;
    bool stop_ = false;
    std::thread thread_;
};

// Keeps the end of the log, where the last messages stand: of 1000 bytes it drops the first 400
// and puts an ellipsis in front. A file that cannot be opened gives an empty string.
std::string log_tail(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string s = ss.str();
    if (s.size() > 600) s = "…" + s.substr(s.size() - 600);
    return s;
}

std::vector<std::string> browser_arguments(const LaunchOptions& options, const fs::path& profile) {
    // The pipe switch makes the browser speak the NUL-terminated protocol that Connection reads
    // and writes, and the user data folder keeps this run apart from the user's own profile.
    std::vector<std::string> a = {
        "--remote-debugging-pipe",
        "--user-data-dir=" + detail::platform::utf8_text(profile),
        "--no-first-run",
        "--no-default-browser-check",
        "--no-startup-window",
        "--disable-background-networking",
        "--disable-sync",
        "--disable-component-update",
        "--disable-breakpad",
        "--disable-crash-reporter",
        "--disable-client-side-phishing-detection",
        "--disable-default-apps",
        "--disable-extensions",
        "--disable-component-extensions-with-background-pages",
        "--disable-background-timer-throttling",
        "--disable-backgrounding-occluded-windows",
        "--disable-renderer-backgrounding",
        "--disable-hang-monitor",
        "--disable-popup-blocking",
        "--disable-prompt-on-repost",
        "--disable-dev-shm-usage",
        "--disable-search-engine-choice-screen",
        "--disable-features=Translate,MediaRouter,OptimizationHints,AutofillServerCommunication,"
        "DialMediaRouteProvider,InterestFeedContentSuggestions,"
        "CertificateTransparencyComponentUpdater",
        "--metrics-recording-only",
        "--password-store=basic",
        "--use-mock-keychain",
        "--no-service-autorun",
        "--log-level=3",
    };
    if (options.headless) {
        a.push_back("--headless");
        a.push_back("--hide-scrollbars");
        a.push_back("--mute-audio");
    }
    // Chromium refuses to start as root on Linux while its sandbox is on.
    if (detail::platform::is_running_as_root()) a.push_back("--no-sandbox");
    return a;
}

}  // namespace

struct Driver::Impl {
    LauncherThread launcher;
    // Shared, because a KillSwitch keeps its own reference and may be pulled after the Driver is
    // gone.
    std::shared_ptr<detail::DriverBrowsers> browsers = std::make_shared<detail::DriverBrowsers>();
};

Driver::Driver() : impl_(std::make_unique<Impl>()) {}

// Runs before impl_ is destroyed, so the browsers are closed while the thread that forked them is
// still alive.
Driver::~Driver() { stop(); }

std::unique_ptr<Driver> Driver::start() { return std::unique_ptr<Driver>(new Driver()); }

fs::path Driver::find_executable(const std::optional<std::string>& channel) {
    if (channel && *channel != "chrome" && *channel != "msedge")
        throw Error("cdp: unknown browser channel \"" + *channel +
                    "\" (use \"chrome\", \"msedge\" or none)");
    const auto candidates = detail::platform::executable_candidates(channel);
    // The first candidate that is executable wins, so the order of the list is the order of
    // preference.
    for (const auto& c : candidates)
        if (detail::platform::is_executable_file(c)) return c;
    std::string tried;
    for (const auto& c : candidates)
        tried += (tried.empty() ? "" : ", ") + detail::platform::utf8_text(c);
    const std::string what = channel ? "\"" + *channel + "\"" : std::string("the default Chromium");
    throw Error("cdp: browser executable for " + what + " not found (tried: " + tried + ")");
}

std::unique_ptr<Browser> Driver::launch(const LaunchOptions& options) {
    detail::DriverBrowsers& browsers = *impl_->browsers;
    {
        std::lock_guard lock(browsers.mu);
        if (browsers.stopped) throw Error("cdp: the driver has been stopped");
    }
    const fs::path exe = find_executable(options.channel);
    auto st = std::make_shared<detail::BrowserState>();
    // A negative delay counts as none.
    st->slow_mo_ms = std::max(0, options.slow_mo_ms);
    st->temp_root = detail::make_profile_root();
    // Known to the kill switch before it starts: the wait for a browser's first answer can be
    // long, and one that never answers must not hold the program until then.
    {
        // Checked again because the driver may have been stopped while the profile folder was
        // made. Testing the flag and adding the state under one lock leaves no gap: either this
        // launch sees the flag, or whoever sets it finds the browser in the list.
        std::lock_guard lock(browsers.mu);
        if (browsers.stopped) {
            st->remove_profile();
            throw Error("cdp: the driver has been stopped");
        }
        browsers.browsers.push_back(st);
    }
    const fs::path profile = st->temp_root / "profile";
    const auto ended_while_starting = [] {
        return Error("cdp: the browser was ended as it started");
    };
    try {
        fs::create_directory(profile);
        const auto args = browser_arguments(options, profile);
        if (!st->not_killed()) throw ended_while_starting();
        // Capturing by reference works because run() returns only after the spawn is done.
        const detail::platform::Process process = impl_->launcher.run([&] {
            return detail::platform::spawn_browser(exe, args, st->temp_root / "browser.log");
        });
        // Killed before its process was known: the kill could not reach it, so it ends here.
        if (!st->started(process)) {
            detail::platform::kill_group(process, std::chrono::milliseconds(2000));
            // Recorded before the throw, because the handler below calls close() on this same
            // state.
            st->process_gone = true;
            throw ended_while_starting();
        }
        // From here on a kill closes the connection, and the wait below fails at once.
        if (!st->connected(
                std::make_shared<detail::Connection>(process.to_browser, process.from_browser)))
            throw ended_while_starting();
        // The first round trip shows that the browser really answers. If it exits instead, the
        // pipe ends and the call fails at once, without waiting for the timeout.
        st->conn->call(st->conn->browser_session(), "Browser.getVersion", detail::Json::object(),
                       detail::Clock::now() + detail::kManagementTimeout);
    } catch (const std::exception& e) {
        // The log is read before close() cleans up the temporary files. A launch ended by a kill
        // also comes through here, so its message appears inside the "could not start" text.
        const std::string log = log_tail(st->temp_root / "browser.log");
        st->close();
        throw Error("cdp: could not start the browser " + detail::platform::utf8_text(exe) + ": " +
                    e.what() + (log.empty() ? "" : "\n" + log));
    }
    return std::make_unique<Browser>(st);
}

// The list is swapped out under the lock and the browsers are closed after it is released, so a
// slow close does not hold up others that need the mutex. A second call finds an empty list and
// does nothing more.
void Driver::stop() {
    std::vector<std::weak_ptr<detail::BrowserState>> browsers;
    {
        std::lock_guard lock(impl_->browsers->mu);
        impl_->browsers->stopped = true;
        browsers.swap(impl_->browsers->browsers);
    }
    for (auto& w : browsers)
        if (auto b = w.lock()) b->close();
}

Driver::KillSwitch Driver::kill_switch() const { return KillSwitch(impl_->browsers); }

// A default-constructed switch does nothing. The strong references gathered under the lock keep
// each state alive until its kill() returns, even if its Browser is destroyed meanwhile. The list
// itself is left as it was, so a later stop() still closes these browsers.
void Driver::KillSwitch::pull() const noexcept {
    if (!browsers_) return;
    std::vector<std::shared_ptr<detail::BrowserState>> alive;
    {
        std::lock_guard lock(browsers_->mu);
        browsers_->stopped = true;
        for (const auto& w : browsers_->browsers)
            if (auto b = w.lock()) alive.push_back(std::move(b));
    }
    for (const auto& b : alive) b->kill();
}

void use_browsers_folder_unless_set(const fs::path& folder) {
    detail::platform::set_env_unless_set(kBrowsersPathEnv, folder);
}

}  // namespace tavno::cdp
