#pragma once
// Owns the one browser session on the service portal and serialises every operation on it:
// login preparation, saving the session, the job run and closing. The run's steps live in their
// own files and see only the step context the session hands them while it holds its lock.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "jobs/config_record.hpp"
#include "portal/dialogs.hpp"
#include "portal/run_control.hpp"
#include "portal/run_observer.hpp"
#include "portal/step_context.hpp"

namespace tavno::cdp {
class Browser;
class Context;
class Driver;
class Page;
}  // namespace tavno::cdp

namespace tavno {

struct RowToCheck;

class TavnoAutomation {
  public:
    using Logger = tavno::Logger;

    explicit TavnoAutomation(Logger logger);
    // Releases whatever is still open, so no browser outlives the program.
    ~TavnoAutomation();
    TavnoAutomation(const TavnoAutomation&) = delete;
    TavnoAutomation& operator=(const TavnoAutomation&) = delete;

    void log(const std::string& msg) const;
    // Logged when a command finds the browser gone (closed by hand, crashed) and opens a new one.
    static constexpr const char* kReopeningLine = "브라우저가 닫혀 있어 새로 엽니다";

    // Session and login (browser_session.cpp).
    void prepare_login_page_and_fill_credentials(const ConfigRecord& config);
    void save_session_state();
    // Releases the browser session; waits for a running operation to finish first.
    void close();
    // The window is going away: closes the session and turns every later operation into a no-op.
    void shutdown();
    // The same, waiting at most `budget` for a running operation to let go of the session; false
    // when it did not (the session is then left to that operation).
    bool shutdown_within(std::chrono::milliseconds budget);
    // From any thread, without waiting for the running operation: ends the browser's processes at
    // once, so that every pending browser call of that operation fails at once; a browser still
    // starting is ended too, and no other is tried. For a page or a browser that never answers.
    void kill_browser_now() noexcept;
    std::string session_state_path() const;
    int dialog_count() const { return dialogs_.count(); }
    // The open page, or nullptr; for tests and tools that play the user in the same browser.
    // Only while no operation of this object runs.
    cdp::Page* open_page() const;

    // The job run (here; its rows in job_run.cpp): one row after another, each row's steps in
    // turn, until the rows are done or `control` asks the run to end. `observer` hears of every
    // row as it starts and of its result; one that throws ends the run with its error, since a run
    // must not go on without its record.
    // `to_settle`: rows an earlier run completed without looking them up on the list, settled by
    // this run's look at it.
    RunEnd process_jobs(const ConfigRecord& config, const std::vector<RunRow>& rows,
                        RunControl& control, RunObserver& observer,
                        const std::vector<RunRow>& to_settle = {});
    // The pre-check (here; its rows in pre_check.cpp): the rows against the call list, in the same
    // browser and with the same stop as a run, and nothing on the portal changed.
    RunEnd pre_check(const ConfigRecord& config, const std::vector<RowToCheck>& rows,
                     RunControl& control, RunObserver& observer,
                     const std::vector<RunRow>& to_settle = {});

  private:
    // These expect lock_ to be held by the caller.
    void open_browser_page(const ConfigRecord& config, bool use_saved_session = false);
    std::unique_ptr<cdp::Browser> launch_chromium_with_fallback(const ConfigRecord& config);
    void save_session_state_locked();
    void release_locked() noexcept;
    // A logged-in page on the call list, opened from the saved session when none is open.
    void open_call_list(const ConfigRecord& config, const RunControl* control);
    // The same as a run's first step; the end it brings on the run before any row, if any.
    std::optional<RunEnd> open_call_list_to_start(const ConfigRecord& config,
                                                  const RunControl& control);
    // Closing the window for good asks the same of a run as the window's abort; `control` is null
    // outside a run.
    bool abort_requested(const RunControl* control) const;
    // A browser whose connection ended without our close (closed by hand, crashed).
    bool browser_lost() const;
    // Releases such a browser, so that the command at hand opens a new one as when none was open;
    // true when there was one.
    bool forget_lost_browser();
    // Only while a page is open; valid while lock_ stays held.
    StepContext step_context(const RunControl* control);

    Logger logger_;
    std::unique_ptr<cdp::Driver> driver_;
    std::unique_ptr<cdp::Browser> browser_;
    std::unique_ptr<cdp::Context> context_;
    std::unique_ptr<cdp::Page> page_;
    mutable std::timed_mutex lock_;
    Dialogs dialogs_;
    // Ends the browser being started or open, from any thread; empty while there is none. Guarded
    // by its own lock, never by lock_, which the running operation holds.
    std::mutex kill_lock_;
    std::function<void()> browser_kill_;
    // Set when the window goes away: every later operation does nothing.
    std::atomic<bool> closed_for_good_{false};
};

}  // namespace tavno
