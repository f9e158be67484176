#pragma once
// Owns the one browser session on the service portal and serialises every operation on it:
// login preparation, saving the session, the job run and closing.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "jobs/config_record.hpp"
#include "jobs/job_record.hpp"
#include "portal/probe.hpp"
#include "portal/run_control.hpp"
#include "portal/run_observer.hpp"

namespace tavno::cdp {
class Browser;
class Context;
class Dialog;
class Driver;
class Locator;
class Page;
}  // namespace tavno::cdp

namespace tavno {

class TavnoAutomation {
  public:
    using Logger = std::function<void(const std::string&)>;

    explicit TavnoAutomation(Logger logger);
    // Releases whatever is still open, so no browser outlives the program.
    ~TavnoAutomation();
    TavnoAutomation(const TavnoAutomation&) = delete;
    TavnoAutomation& operator=(const TavnoAutomation&) = delete;

    void log(const std::string& msg) const;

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
    // once, so that every pending browser call of that operation fails at once. For a page that
    // never answers.
    void kill_browser_now() noexcept;
    std::string _session_state_path() const;
    int dialog_count() const { return _dialog_seq; }
    // The open page, or nullptr; for tests and tools that play the user in the same browser.
    // Only while no operation of this object runs.
    cdp::Page* open_page() const;

    // The job run (job_run.cpp): one row after another, each row's steps in turn, until the rows
    // are done or `control` asks the run to end. `observer` hears of every row as it starts and
    // of its result; one that throws ends the run with its error, since a run must not go on
    // without its record.
    RunEnd process_jobs(const ConfigRecord& config, const std::vector<JobRecord>& jobs,
                        RunControl& control, RunObserver& observer);

    // The window-side normalization without the default attachment.
    static JobRecord _normalize_job(const JobRecord& job);

  private:
    // Session and login (browser_session.cpp); these expect _lock to be held by the caller.
    void _open_browser_page(const ConfigRecord& config, bool use_saved_session = false);
    std::unique_ptr<cdp::Browser> _launch_chromium_with_fallback(const ConfigRecord& config);
    void _save_session_state_locked();
    void release_locked() noexcept;

    // Page dialogs (dialogs.cpp).
    void _on_dialog(cdp::Dialog& dialog);
    static void _accept_dialog_safely(cdp::Dialog& dialog) noexcept;
    void _arm_next_dialog_auto_accept();
    // True when a dialog came after the counter stood at `snapshot`, within `window_ms`.
    bool wait_for_dialog_after(int snapshot, int window_ms);

    // Page helpers (page_helpers.cpp).
    cdp::Page& current_page() const;
    void _wait_1s(const std::string& reason = {});
    // shown_value replaces the value in the log line (the password is never logged). False when
    // the value was not empty and the page would not take it.
    bool _fill_if_present(const std::string& selector, const nlohmann::ordered_json& value,
                          const std::optional<std::string>& shown_value = std::nullopt);

    // A row whose completion the portal acknowledged, to be looked for on the list at the end.
    struct CompletedRow {
        int row_index;
        std::string serial;
        // Its result already says what to check.
        bool flagged;
    };

    // The job run: a logged-in page on the call list, then each row with exactly one result,
    // whatever fails inside it, then the completed rows looked up on the list once.
    void open_call_list(const ConfigRecord& config);
    // The end the row brings on the whole run, if any; a completed row joins `completed`.
    std::optional<RunEnd> run_row(int row_index, const JobRecord& row,
                                  std::vector<CompletedRow>& completed);
    // The page as it stands, kept where the observer says for a row that failed or needs
    // checking (page_evidence.cpp). Best effort within a short time: the PNG's path when it was
    // written; a failure is logged under `log_prefix` and changes nothing else.
    std::optional<std::filesystem::path> keep_page_evidence(int row_index,
                                                            const std::string& serial,
                                                            const std::string& log_prefix);
    // The result of a row that is reported again once the completion check has looked at it.
    void report_checked_row(const CompletedRow& row, bool ok, const std::string& result,
                            const std::string& step);
    RunEnd end_run_early(RunEnd end, size_t rows_left);
    bool abort_requested() const;
    // Throws at a step boundary once the window asked the run to end there (run_interruptions.hpp).
    void step_boundary() const;
    // Throws when the page shows the portal's login form: the saved session has expired.
    void ensure_session_alive();
    // Completed rows whose call still offers "Start Work" were not closed after all
    // (completion_check.cpp).
    void check_completed_rows(const ConfigRecord& config,
                              const std::vector<CompletedRow>& completed);
    std::set<std::string> open_serials_on_list(const ConfigRecord& config);

    // Finding the call: the menu (job_run.cpp), the list search (call_finder.cpp).
    void _open_job_by_serial(const std::string& serial);
    void _open_my_call_list_menu();
    bool click_menu_item(const std::string& name, int timeout_ms);
    bool _click_start_work_in_list_by_serial(const std::string& serial);
    bool _click_more_view_button_if_present();
    // Shows more of the list: the more-view button, else a turn of the wheel. False once the list
    // has nothing more to show. `stagnant` counts the scrolls in a row that moved nothing.
    bool grow_list(int attempt, int& stagnant);
    // Grows the list by the same rules until it ends; false when the attempts ran out first.
    bool load_whole_list();
    bool _try_click_start_work_for_visible_serial(const std::string& serial);
    bool click_start_work_in_cards(const char* kind, const std::string& serial);

    // The work report form (work_form.cpp). The steps that take a row's value answer false when the
    // row asked for something that did not get done (they have logged why, or skipped silently);
    // the form answers with those steps, in order, named for the row's result.
    std::vector<std::string> _fill_work_form(const JobRecord& job);
    bool _select_if_present(const std::string& selector, const nlohmann::ordered_json& value);
    void _click_if_exists_by_role(const std::string& role, const std::string& name);
    bool _attach_file(const std::string& selector, const std::string& path);

    // Signature (signature.cpp, save_diagnostics.cpp) and completion (completion.cpp).
    void _fill_signature_text(const std::string& confirmer);
    void switch_sign_box_to_text(const cdp::Locator& sign_box);
    void enter_confirmer(const std::string& confirmer);
    void save_signature(int round);
    // Returns how the button was reached, for the error when its dialog does not come.
    probe::Outcome _click_submit_save_button();
    std::string _collect_submit_button_diagnostics();
    void _click_complete_button_and_confirm();
    // The save and the completion button share one ladder in the form's button bar
    // (button_bar.cpp).
    void scroll_button_bar_into_view();
    // `announce` hears each candidate's label just before its click.
    probe::Outcome click_button_bar_button(const std::string& id,
                                           const std::function<void(const std::string&)>& announce);

    Logger logger;
    std::unique_ptr<cdp::Driver> _driver;
    std::unique_ptr<cdp::Browser> browser;
    std::unique_ptr<cdp::Context> context;
    std::unique_ptr<cdp::Page> page;
    mutable std::timed_mutex _lock;
    // Raised by the page's dialog listener; read by the waits that expect a dialog.
    std::atomic<int> _dialog_seq{0};
    // Ends the open browser from any thread; empty while none is open. Guarded by its own lock,
    // never by _lock, which the running operation holds.
    std::mutex kill_lock;
    std::function<void()> browser_kill;
    // Set when the window goes away: every later operation does nothing.
    std::atomic<bool> closed_for_good{false};
    // The running run's requests from the window; null outside a run.
    RunControl* run_control = nullptr;
    // Who hears of the running run's rows; null outside a run.
    RunObserver* run_observer = nullptr;
};

}  // namespace tavno
