#pragma once
// The run's commands: Start, the run band's stop, failed rows again, the records folder and the
// results saved as a workbook or CSV file, the question about a run a crash left without an end,
// and the run as the window shows it. The run itself goes to the worker; the window only starts it,
// reads it at every pump and asks it to end, never waiting on it.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QString>

#include "importers/results_export.hpp"
#include "jobs/job_list.hpp"
#include "run/run.hpp"
#include "shell/command_context.hpp"

namespace tavno {

class EndNotice;
class JobListCommands;
class JobListPanel;
class JobResultQueue;
class RunPanel;
class SettingsCommands;
class SettingsPanel;
class TavnoAutomation;

class RunCommands {
  public:
    // What the run's commands need of the window.
    struct Context {
        JobList& jobs;
        // The editor closed, rows normalized and the table rebuilt as the job list's commands do.
        JobListCommands& job_list;
        // The settings record a run takes.
        SettingsCommands& settings;
        CommandFeedback feedback;
        TavnoAutomation& automation;
        std::function<void(std::function<void()>)> run_async;
        // Where a run's results go on their way to the table.
        std::shared_ptr<JobResultQueue> results;
        // A log line from any thread, as the worker writes them.
        Run::Log run_log;
        // The bands a run locks and shows itself in.
        SettingsPanel& settings_panel;
        JobListPanel& job_list_panel;
        RunPanel& run_panel;
        // Tells a technician who looks elsewhere that the run has ended.
        EndNotice& end_notice;
        // Whether the window is closing: the band then shows the closing, not the run.
        std::function<bool()> closing;
    };

    // How long a run cut short may take to reach its next step boundary before its browser is
    // killed. A step that answers does so well within it; the window is gone within 5 s either
    // way.
    static constexpr std::chrono::milliseconds kAbortGrace{3000};

    explicit RunCommands(Context context);

    // Every row of the list, as one fresh run.
    void on_start();
    // The rows without a run's result looked over on the portal, nothing changed there.
    void on_pre_check();
    void on_stop();
    void on_rerun_failed();
    // The rows without a result and those a run was cut in: how a stopped or crashed run goes on.
    void on_continue();
    void on_open_run_folder();
    // The table with every row's result, into a workbook, or a CSV file for a .csv name.
    void on_export_results();
    // At start, once the window has been painted: a run the program never saw end is offered
    // back, unless this start has begun a run already.
    void offer_unfinished_run();
    // At start, after that question: the run records beyond their age and size go, on a thread of
    // their own (it walks every run folder) while the window goes on. The run just offered back
    // stays until the next start, whatever the answer: its pages may be wanted now.
    void prune_run_records();

    // Asks before a command ends a run that has not ended; true when there is none or on yes.
    bool confirm_ending_run();
    // Cuts the run at its next step boundary; when it has not ended after the grace (a page
    // that never answers), its browser is killed so that its pending call fails at once.
    void abort_run();
    // The same without the kill: the window closing keeps its own watch on the browser.
    void cut_short();

    // The pump's side. The run the worker has ended, if it has; read before the queues are
    // emptied, so that whatever it put on them shows before its end.
    std::shared_ptr<Run> ended_run() const;
    // Log lines as the log pane shows them, into the run's log file.
    void append_log(const std::string& lines);
    // The ended run leaves the window, the band says how it ended (and the desktop, when the
    // window is not the active one), and its folder gets the table with the results as
    // results.xlsx.
    void on_run_ended(const Run& run);
    // The band and the commands a run locks, as the run stands.
    void show_run();
    // The job list changed: whether any row may run again is looked for anew.
    void list_changed() {
        any_row_to_run_again_.reset();
        any_row_to_continue_.reset();
    }

  private:
    // A run takes the rows at these positions, in order; `fresh` clears every row's result
    // first, as Start does. Refuses when the run's record cannot be created: a run that a crash
    // could leave unaccounted for does not start.
    void start_run(const std::vector<size_t>& rows, bool fresh);
    // The table as the run takes it goes into the window, and the run to the worker.
    void hand_to_worker(std::shared_ptr<Run> run, JobList table);
    // Logs which rows of the table the command runs again, then starts them.
    void start_rows_again(const std::string& command, const std::vector<size_t>& rows);
    static QString interrupted_warning(size_t interrupted);
    // Asks a fresh start whether to take the rows whose completion may have gone through; false
    // when the user cancelled. Left out, they leave `rows`.
    bool take_perhaps_completed(const QString& question, const std::vector<size_t>& held,
                                std::vector<size_t>& rows);
    // The table as a run finds it: every row normalized, its result cleared when `fresh`.
    JobList table_for_run() const;

    Context ctx_;
    // The run queued or going on; null when none is.
    std::shared_ptr<Run> run_;
    // When the last run of this start began and ended, for the first line of an export.
    LastRunTimes last_run_;
    // Whether this start has begun a run of its own.
    bool ran_since_start_ = false;
    // Whether any row's result asks for it to run again; unknown since the list last changed.
    std::optional<bool> any_row_to_run_again_;
    // Likewise for the rows to go on with.
    std::optional<bool> any_row_to_continue_;
    // The run this start offered back, if any.
    std::optional<std::filesystem::path> offered_run_;
    // Last, so that it is stopped and joined first: it stops between two folders.
    std::jthread pruning_;
};

}  // namespace tavno
