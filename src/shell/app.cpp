#include "shell/app.hpp"

#include <QEvent>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStringList>
#include <QTimer>

#include <nlohmann/json.hpp>

#include "jobs/value_rules.hpp"
#include "portal/tavno_automation.hpp"
#include "shell/command_guard.hpp"
#include "shell/job_table_model.hpp"
#include "shell/log_line.hpp"
#include "shell/qt_prompts.hpp"
#include "storage/keychain_credential_store.hpp"

namespace tavno {

namespace {

constexpr int kPumpPeriodMs = 150;

// Runs the window-close hook before the main window accepts the close.
class CloseHook : public QObject {
  public:
    CloseHook(QObject* parent, std::function<void()> hook)
        : QObject(parent), hook_(std::move(hook)) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close) run_guarded(hook_);
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<void()> hook_;
};

}  // namespace

void RunningRows::set(std::vector<JobList::RowId> ids) {
    std::lock_guard lock(mutex_);
    ids_ = std::move(ids);
}

std::optional<JobList::RowId> RunningRows::id_of(int row_index) const {
    std::lock_guard lock(mutex_);
    if (row_index < 0 || row_index >= static_cast<int>(ids_.size())) return std::nullopt;
    return ids_[static_cast<size_t>(row_index)];
}

FieldVar& FieldVars::add(const std::string& key, FieldVar var) {
    vars_.emplace_back(key, std::move(var));
    return vars_.back().second;
}

FieldVar* FieldVars::find(const std::string& key) {
    for (auto& [k, var] : vars_)
        if (k == key) return &var;
    return nullptr;
}

FieldVar& FieldVars::at(const std::string& key) {
    if (FieldVar* var = find(key)) return *var;
    throw std::out_of_range("no field " + key);
}

App::App(QMainWindow* root, std::unique_ptr<Prompts> prompts_in,
         std::unique_ptr<storage::CredentialStore> credential_store_in)
    : root(root),
      log_queue(std::make_shared<BlockingQueue<std::string>>()),
      job_result_queue(std::make_shared<BlockingQueue<JobResult>>()),
      task_queue(std::make_shared<TaskQueue>()),
      running_rows(std::make_shared<RunningRows>()),
      prompts(prompts_in ? std::move(prompts_in) : std::make_unique<QtPrompts>(root)),
      credential_store(credential_store_in ? std::move(credential_store_in)
                                           : std::make_unique<storage::KeychainCredentialStore>()) {
    root->setWindowTitle(QStringLiteral("Tavno 자동화 GUI"));
    root->resize(1200, 820);

    // The callbacks hold the queues, not the App, so a late log line from the worker is safe.
    automation = std::make_unique<TavnoAutomation>(
        [logs = log_queue](const std::string& msg) { logs->put(format_log_line(msg)); },
        [results = job_result_queue, rows = running_rows](int row, bool ok,
                                                          const std::string& message) {
            results->put(JobResult{row, ok, message, rows->id_of(row)});
        });

    _build_ui();
    _load_defaults();
    _start_task_worker();

    pump_timer_ = new QTimer(root);
    pump_timer_->setSingleShot(true);
    QObject::connect(pump_timer_, &QTimer::timeout, root,
                     [this] { run_guarded([this] { _drain_logs(); }); });
    pump_timer_->start(kPumpPeriodMs);

    close_hook_ = new CloseHook(root, [this] { on_window_close(); });
    root->installEventFilter(close_hook_);
}

App::~App() {
    // Everything that calls back into this object goes with it, even if the window stays.
    delete close_hook_;
    delete pump_timer_;
    _destroy_editor();
    delete root->takeCentralWidget();
    task_queue->clear();
    worker.reset();
}

void App::enqueue_log(const std::string& msg) { log_queue->put(format_log_line(msg)); }

void App::enqueue_job_result(int row_index, bool ok, std::optional<std::string> message) {
    job_result_queue->put(JobResult{row_index, ok, message.value_or(std::string()), std::nullopt});
}

void App::_start_task_worker() {
    worker = std::make_unique<TaskWorker>(task_queue, [logs = log_queue](const std::string& line) {
        logs->put(format_log_line(line));
    });
}

void App::_run_async(Task task) {
    if (!worker || !worker->is_alive()) _start_task_worker();
    task_queue->put(std::move(task));
}

void App::_drain_logs() {
    bool refresh_needed = false;
    // The pump's lines go in as one block: appending and scrolling once per line stalls the
    // window when a run logs quickly.
    QStringList lines;
    while (auto line = log_queue->try_take()) lines << QString::fromStdString(*line);
    if (!lines.isEmpty()) _append_log(lines.join(QLatin1Char('\n')));

    while (auto result = job_result_queue->try_take()) {
        // A run's result follows its row wherever it moved; a deleted row's result is dropped.
        std::optional<size_t> position;
        if (result->row_id)
            position = jobs.position_of(*result->row_id);
        else if (result->row_index >= 0 && result->row_index < static_cast<int>(jobs.size()))
            position = static_cast<size_t>(result->row_index);
        if (!position) continue;
        JobRecord row = _normalize_job(jobs[*position]);
        std::string text = trimmed(result->message);
        if (result->message.empty()) text = result->ok ? "성공" : "실패";
        row["result_msg"] = text;
        jobs[*position] = std::move(row);
        refresh_needed = true;
    }

    if (refresh_needed) _refresh_jobs_tree();
    pump_timer_->start(kPumpPeriodMs);
}

void App::_append_log(const QString& line) {
    log_text->appendPlainText(line);
    QScrollBar* bar = log_text->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void App::_load_defaults() {
    for (const auto& [key, value] : DEFAULT_CONFIG().items()) {
        FieldVar* var = vars.find(key);
        if (!var) continue;
        if (var->is_flag())
            var->set_flag(value_flag(value));
        else
            var->set_text(QString::fromStdString(value.is_string() ? value.get<std::string>()
                                                                   : value.dump()));
    }
    on_load_credentials(true);
}

void App::on_window_close() {
    // Work still queued is dropped; a task already running finishes before close returns.
    task_queue->clear();
    automation->shutdown();
}

JobRecord App::_normalize_job(const JobRecord& job) const {
    return normalize_job(job, default_pdf_file3);
}

ConfigRecord App::_get_config() {
    std::vector<ConfigField> fields;
    for (auto& [key, var] : vars) {
        if (var.is_flag())
            fields.push_back({key, var.get_flag()});
        else
            fields.push_back({key, var.get_text().toStdString()});
    }
    return build_config(fields);
}

}  // namespace tavno
