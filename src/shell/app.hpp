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
#include "jobs/success_words.hpp"
#include "run/blocking_queue.hpp"
#include "run/task_worker.hpp"
#include "shell/command_context.hpp"
#include "shell/prompts.hpp"
#include "storage/credential_store.hpp"

class QMainWindow;
class QObject;
class QPoint;
class QSplitter;
class QTimer;
class QWidget;

namespace tavno {

class EndNotice;
class JobListCommands;
class JobListPanel;
class JobResultQueue;
class LogPanel;
class Refusal;
class RunCommands;
class RowDetailsPanel;
class RunPanel;
class SettingsCommands;
class SettingsPanel;
class SuccessWordsCommands;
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

    // Any thread: a log line.
    void enqueue_log(const std::string& msg);

    // Closes the window as its close button does, without asking about a run going on: the
    // end of the program asked for from outside (a termination signal). The browser is released
    // and the program's event loop ends with the window, even behind a box that is open.
    void close_without_asking();

    // The settings band's commands, the settings record among them.
    SettingsCommands& settings_commands() const { return *settings_commands_; }

  private:
    // The way in of tests and benchmarks: browser work queued, the pump run and the table rebuilt
    // at once (shell/app_seams.hpp).
    friend class AppSeams;

    // Queues browser work for the worker, starting a new worker when the last one has ended.
    void run_async(Task task);
    // The pump: the log lines and row results queued since its last turn into the window, and the
    // end of a run that has ended.
    void pump();

    // A log line from any thread, time-stamped when it is written: what the worker, the session and
    // the run log with.
    std::function<void(const std::string&)> worker_log() const;

    // Start-up, worker and pump.
    void start_task_worker();
    void append_log(const QString& line);
    void load_defaults();
    // The window-close hook; false keeps the window open. The browser is released on this
    // thread before the window goes, without ever waiting on browser work that is under way.
    bool on_window_close();
    // Closing waits for the browser work under way to let go of the session: tried again at
    // every tick until it does, the browser killed once the grace has passed.
    void continue_closing();

    // The window: its bands, top to bottom, each wired to its commands.
    void build_ui();
    void build_settings_band(QWidget* outer);
    void build_jobs_frame(QSplitter* bands);
    void build_run_frame(QWidget* lower);
    void build_log_frame(QSplitter* beside_details);
    void build_details_frame(QSplitter* beside_log);
    // The details pane follows the table's selection and every change of the rows.
    void show_selected_row_details();
    // The table's menu for a row; nothing when the row offers nothing.
    void offer_row_menu(int row, QPoint global_pos);
    // The splitters whose shares the window remembers between starts.
    std::vector<QSplitter*> splitters() const;
    // The rows from first to last changed in place (a run's results): shown without a rebuild.
    void show_changed_rows(size_t first, size_t last);

    // How the bands' commands speak to the user, with one path for every refusal.
    CommandFeedback feedback();
    void show_refusal(const Refusal& refusal);

    QMainWindow* root_;
    std::shared_ptr<BlockingQueue<std::string>> log_queue_;
    std::shared_ptr<JobResultQueue> job_result_queue_;
    std::shared_ptr<TaskQueue> task_queue_;
    std::unique_ptr<TavnoAutomation> automation_;
    // Declared after automation_ so that it ends, and finishes its task, first.
    std::unique_ptr<TaskWorker> worker_;
    JobList jobs_;
    std::string default_pdf_file3_;
    // The portal's success words the technician taught, carried by every settings record.
    SuccessWords success_words_;
    std::unique_ptr<Prompts> prompts_;
    std::unique_ptr<storage::CredentialStore> credential_store_;

    enum class Closing { no, waiting, done };
    Closing closing_ = Closing::no;
    bool ask_before_closing_ = true;
    std::chrono::steady_clock::time_point closing_since_;
    bool browser_killed_ = false;

    std::unique_ptr<SettingsCommands> settings_commands_;
    std::unique_ptr<JobListCommands> job_list_commands_;
    std::unique_ptr<SuccessWordsCommands> success_words_commands_;
    // Before the run's commands, which tell it how a run ended.
    std::unique_ptr<EndNotice> end_notice_;
    std::unique_ptr<RunCommands> run_commands_;

    SettingsPanel* settings_panel_ = nullptr;
    JobListPanel* job_list_panel_ = nullptr;
    RunPanel* run_panel_ = nullptr;
    LogPanel* log_panel_ = nullptr;
    // The job list above, the run and the log below: they share the height as the user drags.
    QSplitter* bands_splitter_ = nullptr;
    // The log and the selected row's details, side by side.
    QSplitter* log_splitter_ = nullptr;
    RowDetailsPanel* details_panel_ = nullptr;
    QTimer* pump_timer_ = nullptr;
    QTimer* closing_timer_ = nullptr;
    QObject* close_hook_ = nullptr;
};

}  // namespace tavno
