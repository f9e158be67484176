#pragma once
// The application object: it owns the job list, the three queues, the worker, the pump and the
// one portal automation, builds the window from its bands, wires each band to the commands that
// live beside its panel, and runs the pump and the run.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "jobs/config_record.hpp"
#include "jobs/job_list.hpp"
#include "jobs/job_record.hpp"
#include "run/blocking_queue.hpp"
#include "run/task_worker.hpp"
#include "shell/command_context.hpp"
#include "shell/prompts.hpp"
#include "storage/credential_store.hpp"

class QMainWindow;
class QObject;
class QTimer;
class QWidget;

namespace tavno {

class JobListCommands;
class JobListPanel;
class JobResultQueue;
class LogPanel;
class Refusal;
class Run;
class RunPanel;
class SettingsCommands;
class SettingsPanel;
class TavnoAutomation;

class App {
  public:
    // Builds the whole window on root. Prompts default to real boxes and dialogs over root, the
    // credential store to the desktop's keyring.
    explicit App(QMainWindow* root, std::unique_ptr<Prompts> prompts = nullptr,
                 std::unique_ptr<storage::CredentialStore> credential_store = nullptr);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Any thread: a log line, or a run's result for the row at row_index.
    void enqueue_log(const std::string& msg);
    void enqueue_job_result(int row_index, bool ok, std::optional<std::string> message);
    // Rebuilds the table from the job list.
    void _refresh_jobs_tree();

    // Closes the window as its close button does, without asking about a run going on: the
    // end of the program asked for from outside (a termination signal). The browser is released
    // and the program's event loop ends with the window, even behind a box that is open.
    void close_without_asking();

    // The settings band's commands, the settings record among them.
    SettingsCommands& settings_commands() const { return *settings_commands_; }

  private:
    // The tests' own way in: browser work queued and the pump run at once, as the worker and the
    // pump's timer do.
    friend class AppSeams;

    // Queues browser work for the worker, starting a new worker when the last one has ended.
    void _run_async(Task task);
    // The pump: the log lines and results queued since the last run, into the window.
    void _drain_logs();

    // How the run's own changes of the job list name their rows.
    using Rows = JobListRows;

    // Start-up, worker and pump.
    void _start_task_worker();
    void _append_log(const QString& line);
    void _load_defaults();
    // The window-close hook; false keeps the window open. The browser is released on this
    // thread before the window goes, without ever waiting on browser work that is under way.
    bool on_window_close();
    // Closing waits for the browser work under way to let go of the session: tried again at
    // every tick until it does, the browser killed once the grace has passed.
    void continue_closing();

    // The window: its bands, top to bottom, each wired to its commands.
    void _build_ui();
    void _build_config_frame(QWidget* outer);
    void _build_jobs_frame(QWidget* outer);
    void _build_run_frame(QWidget* outer);
    void _build_log_frame(QWidget* outer);
    // The rows from first to last changed in place (a run's results): shown without a rebuild.
    void show_changed_rows(size_t first, size_t last);

    // How the bands' commands and the run speak to the user, with one path for every refusal.
    CommandFeedback feedback();
    void unless_refused(const std::function<void()>& command);
    void show_refusal(const Refusal& refusal);
    // The run reaches the job list and the settings record through the bands' commands.
    void change_job_list(const std::function<JobListChange()>& build);
    void _destroy_editor();
    JobRecord _normalize_job(const JobRecord& job) const;
    ConfigRecord _get_config() const;

    // Every row of the list, as one fresh run.
    void on_start();

    // The run in the window (app_run.cpp): the run band, the commands a run locks, stopping and
    // cutting a run short.
    void on_stop();
    // Asks before a command ends a run that has not ended; true when there is none or on yes.
    bool confirm_ending_run();
    // Cuts the run at its next step boundary; when it has not ended after the grace (a page
    // that never answers), its browser is killed so that its pending call fails at once.
    void abort_run();
    // The pump's part: a run the worker has ended leaves the window, then the band and the
    // locked commands show what is going on.
    void on_run_ended(const Run& run);
    void show_run();

    // Runs and their records on disk (app_run_records.cpp). A run takes the rows at these
    // positions, in order; `fresh` clears every row's result first, as Start does. Refuses when
    // the run's record cannot be created: a run that a crash could leave unaccounted for does
    // not start.
    void start_run(const std::vector<size_t>& rows, bool fresh);
    void on_rerun_failed();
    void on_open_run_folder();
    // At start, once the window has been painted: a run the program never saw end is offered
    // back, unless this start has begun a run already.
    void offer_unfinished_run();

    QMainWindow* root_;
    std::shared_ptr<BlockingQueue<std::string>> log_queue_;
    std::shared_ptr<JobResultQueue> job_result_queue_;
    std::shared_ptr<TaskQueue> task_queue_;
    std::unique_ptr<TavnoAutomation> automation_;
    // Declared after automation_ so that it ends, and finishes its task, first.
    std::unique_ptr<TaskWorker> worker_;
    JobList jobs_;
    std::string default_pdf_file3_;
    std::unique_ptr<Prompts> prompts_;
    std::unique_ptr<storage::CredentialStore> credential_store_;
    // The run queued or going on; null when none is.
    std::shared_ptr<Run> run_;
    // Whether this start has begun a run of its own.
    bool ran_since_start_ = false;
    // Whether any row's result asks for it to run again; unknown since the list last changed.
    std::optional<bool> any_row_to_run_again_;

    enum class Closing { no, waiting, done };
    Closing closing_ = Closing::no;
    bool ask_before_closing_ = true;
    std::chrono::steady_clock::time_point closing_since_;
    bool browser_killed_ = false;

    std::unique_ptr<SettingsCommands> settings_commands_;
    std::unique_ptr<JobListCommands> job_list_commands_;

    SettingsPanel* settings_panel_ = nullptr;
    JobListPanel* job_list_panel_ = nullptr;
    RunPanel* run_panel_ = nullptr;
    LogPanel* log_panel_ = nullptr;
    QTimer* pump_timer_ = nullptr;
    QTimer* closing_timer_ = nullptr;
    QObject* close_hook_ = nullptr;
};

}  // namespace tavno
