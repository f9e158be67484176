/*
 * Checks how browsers start and end: which executable is found, what a close, a stop, a crash or a
 * kill switch leaves behind, and how calls fail afterwards. The profile folder serves as the
 * browser's mark: its path is searched for among running processes, and its absence on disk shows
 * the cleanup. Paths and process ids are therefore taken while the browser is still alive. Time
 * limits are part of the checks, since a call on a dead browser must fail at once instead of
 * running into its timeout.
 */
#include "test_support.hpp"

#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <thread>

namespace fs = std::filesystem;

namespace tavno::cdp::test {
namespace {

using Clock = std::chrono::steady_clock;

// Starts a browser without slow motion and with no channel named, so the driver picks the
// executable. The caller owns the result.
std::unique_ptr<Browser> launch_headless(Driver& driver) {
    return driver.launch({.headless = true, .slow_mo_ms = 0, .channel = {}});
}

// Needs a machine without Edge, as the error is expected to name the path where Edge would be.
TEST(Lifetime, MissingBrowserFailsAtOnceNamingThePathTried) {
    if (fs::exists("/opt/microsoft/msedge/msedge")) GTEST_SKIP() << "Edge is installed here";
    auto driver = Driver::start();
    const auto start = Clock::now();
    try {
        driver->launch({.headless = true, .slow_mo_ms = 0, .channel = "msedge"});
        FAIL();
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("/opt/microsoft/msedge/msedge"), std::string::npos)
            << e.what();
    }
    // A limit this short leaves no room for starting a process or retrying.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(200));
    // A channel name the driver does not accept is an error too, not a fall back to the default
    // browser.
    EXPECT_THROW(driver->launch({.headless = true, .slow_mo_ms = 0, .channel = "firefox"}), Error);
}

// The folder named by the environment variable wins over the system's Chromium. The layout is
// chromium-<number>/chrome-linux/chrome.
TEST(Lifetime, OwnBuildsFolderComesFirst) {
    const fs::path builds = test_temp_dir() / std::string(kBrowsersSubfolder);
    fs::create_directories(builds / "chromium-1" / "chrome-linux");
    fs::create_symlink("/usr/lib/chromium/chromium",
                       builds / "chromium-1" / "chrome-linux" / "chrome");
    ::setenv(std::string(kBrowsersPathEnv).c_str(), builds.c_str(), 1);
    // The path is expected as found in the builds folder, not resolved through the symlink to the
    // system's executable.
    EXPECT_EQ(Driver::find_executable(std::nullopt),
              builds / "chromium-1" / "chrome-linux" / "chrome");
    ::unsetenv(std::string(kBrowsersPathEnv).c_str());
    // With the variable gone the search ends at the system path, which also shows that the first
    // result was not remembered.
    EXPECT_EQ(Driver::find_executable(std::nullopt), fs::path("/usr/lib/chromium/chromium"));
}

// An orderly close: no process, no profile, and later calls fail with ClosedError.
TEST(Lifetime, CloseLeavesNothingRunningAndRemovesTheProfile) {
    auto driver = Driver::start();
    auto browser = launch_headless(*driver);
    const fs::path profile = browser->profile_dir();
    ASSERT_TRUE(fs::exists(profile));
    {
        auto context = browser->new_context();
        auto page = context->new_page();
        page->goto_url(data_url("<p>hi</p>"));
        // Shows that the count does find a running browser; without this the zero after the close
        // would prove nothing.
        EXPECT_GT(count_processes_with(profile.string()), 0);
        context->close();
        EXPECT_THROW(page->evaluate("1"), ClosedError);
    }
    browser->close();
    EXPECT_EQ(count_processes_with(profile.string()), 0);
    // The profile lies inside a folder made for this browser, so the parent has to be gone as
    // well.
    EXPECT_FALSE(fs::exists(profile.parent_path()));
    EXPECT_FALSE(browser->is_connected());
    EXPECT_THROW(browser->new_context(), ClosedError);
    browser->close();  // again: nothing happens
}

// Covers the two ways to end without closing the browser: stop() with two browsers and an open
// context, then plain destruction.
TEST(Lifetime, StopEndsWhatTheDriverStillRunsAndDestructorsClean) {
    fs::path first_profile, second_profile;
    {
        auto driver = Driver::start();
        auto a = launch_headless(*driver);
        auto b = launch_headless(*driver);
        first_profile = a->profile_dir();
        second_profile = b->profile_dir();
        auto context = a->new_context();
        driver->stop();
        EXPECT_EQ(count_processes_with(first_profile.string()), 0);
        EXPECT_EQ(count_processes_with(second_profile.string()), 0);
        EXPECT_THROW(context->new_page(), ClosedError);
        // Closing what has already ended is harmless, unlike using it: new_page throws, close does
        // not.
        EXPECT_NO_THROW(context->close());
        // A stopped driver cannot be used again for launching.
        EXPECT_THROW(launch_headless(*driver), Error);
    }
    {
        auto driver = Driver::start();
        auto browser = launch_headless(*driver);
        // Only the path is kept, as the browser object is gone by the time it is checked.
        first_profile = browser->profile_dir();
    }  // destructors: browser, then driver
    EXPECT_EQ(count_processes_with(first_profile.string()), 0);
    EXPECT_FALSE(fs::exists(first_profile));
}

// Kills the browser process during a call that would wait for 20 seconds, and checks that the
// pending call, the later calls and the cleanup all cope with it.
TEST(Lifetime, CrashMakesPendingAndLaterCallsFailAtOnce) {
    auto driver = Driver::start();
    auto browser = launch_headless(*driver);
    const fs::path profile = browser->profile_dir();
    auto context = browser->new_context();
    auto page = context->new_page();
    page->set_default_timeout(20000);
    page->goto_url(data_url("<p>hi</p>"));
    // Read before the kill: the link lies in the profile, which is removed later, and it is the
    // only way here to learn the folder's name.
    const fs::path singleton = fs::read_symlink(profile / "SingletonSocket").parent_path();
    const int pid = browser->process_id();
    // The 300 ms give the main thread time to be inside evaluate, so that the kill meets a pending
    // call.
    std::thread killer([pid] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::kill(pid, SIGKILL);
    });
    const auto start = Clock::now();
    try {
        page->evaluate("new Promise(() => {})");  // never answers by itself
        ADD_FAILURE() << "expected an error";
    } catch (const ClosedError& e) {
        EXPECT_NE(std::string(e.what()).find("crashed"), std::string::npos) << e.what();
    }
    killer.join();
    // Far below the 20 second timeout, so it was the crash that ended the call and not the clock.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));

    const auto later = Clock::now();
    // Even a plain wait must fail at once; sitting out its 5 seconds would break the 500 ms limit
    // for these three calls together.
    EXPECT_THROW(page->wait_for_timeout(5000), ClosedError);
    EXPECT_THROW(page->locator("p").click(), ClosedError);
    EXPECT_THROW(browser->new_context(), ClosedError);
    EXPECT_LT(Clock::now() - later, std::chrono::milliseconds(500));
    EXPECT_FALSE(browser->is_connected());

    browser->close();
    EXPECT_EQ(count_processes_with(profile.string()), 0);
    EXPECT_FALSE(fs::exists(profile));
    EXPECT_FALSE(fs::exists(singleton)) << "a killed browser leaves its singleton folder";
}

// Here the browser is alive but its page is stuck in a loop, so only a kill from another thread
// can end the call.
TEST(Lifetime, KillSwitchEndsABrowserWhosePageNeverAnswersAndAnyLaterLaunch) {
    auto driver = Driver::start();
    auto browser = launch_headless(*driver);
    const fs::path profile = browser->profile_dir();
    auto context = browser->new_context();
    auto page = context->new_page();
    page->goto_url(data_url("<p>hi</p>"));
    // Taken on the driving thread beforehand, because that thread will be blocked when the switch
    // is pulled.
    const Driver::KillSwitch kill_switch = driver->kill_switch();
    std::thread window([&kill_switch] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        kill_switch.pull();
    });
    const auto start = Clock::now();
    EXPECT_THROW(page->evaluate("() => { for (;;) {} }"), ClosedError);
    window.join();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
    // Checked before browser->close(), so the kill alone has ended the processes and removed the
    // profile.
    EXPECT_EQ(count_processes_with(profile.string()), 0);
    EXPECT_FALSE(fs::exists(profile.parent_path())) << "the profile goes with the browser";
    EXPECT_THROW(page->locator("p").click(), ClosedError);

    EXPECT_THROW(launch_headless(*driver), Error) << "no browser starts after the kill";

    const auto release = Clock::now();
    browser->close();
    kill_switch.pull();  // again, after the close: nothing happens
    EXPECT_LT(Clock::now() - release, std::chrono::seconds(1)) << "nothing left to wait for";
}

// Only actions are slowed. The count and the evaluate together must stay under 250 ms, less than a
// single delay of 300 ms, while one click must take at least that delay.
TEST(Lifetime, SlowMotionDelaysActionsButNotQueries) {
    auto driver = Driver::start();
    auto browser = driver->launch({.headless = true, .slow_mo_ms = 300, .channel = {}});
    auto context = browser->new_context();
    auto page = context->new_page();
    page->goto_url(data_url("<button id=b>b</button>"));
    auto start = Clock::now();
    EXPECT_EQ(page->locator("#b").count(), 1);
    page->evaluate("1");
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(250));
    start = Clock::now();
    page->locator("#b").click();
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(300));
}

}  // namespace
}  // namespace tavno::cdp::test
