#pragma once
// The application object: the job list, the settings and bulk fields, the three queues, the
// worker, the one portal automation, and every command of the main window.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QPointer>
#include <QString>

#include "jobs/config_record.hpp"
#include "jobs/job_record.hpp"
#include "portal/run_control.hpp"
#include "shell/blocking_queue.hpp"
#include "shell/cell_editor.hpp"
#include "shell/field_var.hpp"
#include "shell/job_list.hpp"
#include "shell/prompts.hpp"
#include "shell/task_worker.hpp"
#include "storage/box.hpp"
#include "storage/credential_store.hpp"

class QGridLayout;
class QMainWindow;
class QPlainTextEdit;
class QTimer;
class QWidget;

namespace tavno {

class CommandRefused;
class JobTableModel;
class JobTableView;
class TavnoAutomation;

// (row index in the list handed to the run, success, message); a result of a run also names
// the row it was started for.
struct JobResult {
    int row_index = 0;
    bool ok = false;
    std::string message;
    std::optional<JobList::RowId> row_id;
};

// The identities of the rows handed to the run that is going on, read by the worker as it
// reports each row.
class RunningRows {
  public:
    void set(std::vector<JobList::RowId> ids);
    std::optional<JobList::RowId> id_of(int row_index) const;

  private:
    mutable std::mutex mutex_;
    std::vector<JobList::RowId> ids_;
};

// Field variables in the order the window creates them.
class FieldVars {
  public:
    FieldVar& add(const std::string& key, FieldVar var);
    FieldVar* find(const std::string& key);
    FieldVar& at(const std::string& key);
    auto begin() { return vars_.begin(); }
    auto end() { return vars_.end(); }
    size_t size() const { return vars_.size(); }

  private:
    std::vector<std::pair<std::string, FieldVar>> vars_;
};

class App {
  public:
    // Builds the whole window on root; prompts default to real boxes and dialogs over root.
    // Builds the whole window on root. Prompts default to real boxes and dialogs over root, the
    // credential store to the desktop's keyring.
    explicit App(QMainWindow* root, std::unique_ptr<Prompts> prompts = nullptr,
                 std::unique_ptr<storage::CredentialStore> credential_store = nullptr);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Worker and pumps.
    void enqueue_log(const std::string& msg);
    void enqueue_job_result(int row_index, bool ok, std::optional<std::string> message);
    void _run_async(Task task);
    void _start_task_worker();
    void _drain_logs();
    // Appends one line, or a block of lines joined by line breaks, and scrolls to the end.
    void _append_log(const QString& line);
    void _load_defaults();
    // The window-close hook: releases the browser on this thread before the window goes.
    void on_window_close();

    // Records.
    JobRecord _normalize_job(const JobRecord& job) const;
    ConfigRecord _get_config();

    // Window and table.
    void _refresh_jobs_tree();
    void on_tree_select();

    // Browser session and job run.
    void on_login();
    void on_close_session();
    void on_save_login_session();
    void on_start();

    // Filling the job list and changing every row.
    void apply_bulk_time_distribution();
    void apply_batch_confirmer(bool silent = false);
    void _on_batch_confirmer_changed();
    void apply_visit_type_bulk(const std::string& visit_type);
    void select_default_pdf_file3();
    void load_serials_from_txt_files();
    void load_jobs_from_excel_file();
    void save_excel_sample_template();

    // Settings file and remembered account.
    void on_save_config();
    void on_load_config();
    void on_save_credentials();
    void on_load_credentials(bool silent = false);

    // Cell editing and row commands.
    void on_tree_single_click_edit(QPoint pos);
    void _commit_editor();
    void _destroy_editor();
    void add_blank_row();
    void duplicate_selected_row();
    void on_delete_job();

    QMainWindow* root;
    std::shared_ptr<BlockingQueue<std::string>> log_queue;
    std::shared_ptr<BlockingQueue<JobResult>> job_result_queue;
    std::shared_ptr<TaskQueue> task_queue;
    std::shared_ptr<RunningRows> running_rows;
    RunControl run_control;
    std::unique_ptr<TavnoAutomation> automation;
    // Declared after automation so that it ends, and finishes its task, first.
    std::unique_ptr<TaskWorker> worker;
    FieldVars vars;
    FieldVars bulk_vars;
    JobList jobs;
    std::optional<int> selected_job_index;
    QPointer<CellEditor> editor;
    std::optional<QString> editor_item;
    std::optional<QString> editor_col_key;
    std::string default_pdf_file3;

    JobTableView* jobs_tree = nullptr;
    JobTableModel* jobs_model = nullptr;
    QPlainTextEdit* log_text = nullptr;
    std::unique_ptr<Prompts> prompts;
    std::unique_ptr<storage::CredentialStore> credential_store;

  private:
    void _build_ui();
    void _build_config_frame(QWidget* outer);
    void _build_jobs_frame(QWidget* outer);
    void _build_log_frame(QWidget* outer);
    void _add_cfg_entry(QGridLayout* grid, const QString& label, const std::string& key, int row,
                        int column, int width = 20, int columnspan = 1, bool masked = false);
    void _add_bulk_entry(QGridLayout* grid, const QString& label, const std::string& key, int group,
                         int width = 8, const QString& initial = {});
    void _select_row(int row, bool make_current);
    void show_refusal(const CommandRefused& refusal);
    void show_box(const storage::Box& box);

    QTimer* pump_timer_ = nullptr;
    QObject* close_hook_ = nullptr;
};

}  // namespace tavno
