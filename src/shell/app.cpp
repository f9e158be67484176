#include "shell/app.hpp"

#include <QEvent>
#include <QMainWindow>
#include <QStringList>
#include <QTimer>

#include <nlohmann/json.hpp>

#include "jobs/refusal.hpp"
#include "jobs/value_rules.hpp"
#include "portal/tavno_automation.hpp"
#include "run/job_result_queue.hpp"
#include "run/log_line.hpp"
#include "run/run.hpp"
#include "shell/after_first_paint.hpp"
#include "shell/command_guard.hpp"
#include "shell/end_notice.hpp"
#include "shell/job_list_commands.hpp"
#include "shell/log_panel.hpp"
#include "shell/qt_prompts.hpp"
#include "shell/run_commands.hpp"
#include "shell/settings_commands.hpp"
#include "shell/settings_panel.hpp"
#include "shell/success_words_commands.hpp"
#include "shell/syllable_keeper.hpp"
#include "shell/window_placement.hpp"
#include "storage/keychain_credential_store.hpp"

namespace tavno {

namespace {

constexpr int kPumpPeriodMs = 150;

// Runs the window-close hook before the main window takes the close; the hook may keep the
// window open.
class CloseHook : public QObject {
  public:
    CloseHook(QObject* parent, std::function<bool()> hook)
        : QObject(parent), hook_(std::move(hook)) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close) {
            bool may_close = true;
            run_guarded([&] { may_close = hook_(); });
            if (!may_close) {
                event->ignore();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<bool()> hook_;
};

// A default as its field holds it: the flag settings are those whose default is a flag.
ConfigField default_field(const std::string& key, const nlohmann::ordered_json& value) {
    if (value.is_boolean()) return {key, value_flag(value)};
    return {key, value.is_string() ? value.get<std::string>() : value.dump()};
}

}  // namespace

App::App(QMainWindow* root, std::unique_ptr<Prompts> prompts,
         std::unique_ptr<storage::CredentialStore> credential_store)
    : root_(root),
      log_queue_(std::make_shared<BlockingQueue<std::string>>()),
      job_result_queue_(std::make_shared<JobResultQueue>()),
      task_queue_(std::make_shared<TaskQueue>()),
      prompts_(prompts ? std::move(prompts) : std::make_unique<QtPrompts>(root)),
      credential_store_(credential_store ? std::move(credential_store)
                                         : std::make_unique<storage::KeychainCredentialStore>()) {
    root_->setWindowTitle(QStringLiteral("Tavno 자동화 GUI"));

    automation_ = std::make_unique<TavnoAutomation>(worker_log());

    build_ui();
    place_window(*root_, splitters());
    new SyllableKeeper(root_);
    load_defaults();
    start_task_worker();

    pump_timer_ = new QTimer(root_);
    pump_timer_->setSingleShot(true);
    connect_pump(
        pump_timer_, std::chrono::milliseconds(kPumpPeriodMs), [this] { pump(); },
        [this](const std::string& error) { enqueue_log("화면 갱신 중 오류: " + error); });
    pump_timer_->start(kPumpPeriodMs);

    close_hook_ = new CloseHook(root_, [this] { return on_window_close(); });
    root_->installEventFilter(close_hook_);

    // Once the window shows: the keyring may take a while or ask to be unlocked, a question about
    // the last run has its parent, and reading the runs' journals never holds back the first
    // frame. The old run records go after the question, which has read the run it asks about by
    // then. Tied to the pump, it goes with this object.
    after_first_paint(root_, pump_timer_, [this] {
        run_guarded([this] { settings_commands_->on_load_credentials(true); });
        run_guarded([this] { run_commands_->offer_unfinished_run(); });
        run_guarded([this] { run_commands_->prune_run_records(); });
    });
}

App::~App() {
    // Everything that calls back into this object goes with it, even if the window stays.
    delete close_hook_;
    delete pump_timer_;
    delete closing_timer_;
    job_list_commands_->destroy_editor();
    delete root_->takeCentralWidget();
    task_queue_->clear();
    // A window torn down without a close still never waits for a whole run.
    run_commands_->cut_short();
    worker_.reset();
}

void App::enqueue_log(const std::string& msg) { log_queue_->put(format_log_line(msg)); }

std::function<void(const std::string&)> App::worker_log() const {
    // Holds the queue, not the App, so a late line from the worker is safe.
    return [logs = log_queue_](const std::string& msg) { logs->put(format_log_line(msg)); };
}

void App::start_task_worker() { worker_ = std::make_unique<TaskWorker>(task_queue_, worker_log()); }

void App::run_async(Task task) {
    if (!worker_ || !worker_->is_alive()) start_task_worker();
    task_queue_->put(std::move(task));
}

void App::pump() {
    // Seen before the queues are emptied: whatever a run that has ended put on them is shown
    // before its end.
    const std::shared_ptr<Run> ended = run_commands_->ended_run();

    // The pump's lines go in as one block: appending and scrolling once per line stalls the
    // window when a run logs quickly.
    QStringList lines;
    while (auto line = log_queue_->try_take()) lines << QString::fromStdString(*line);
    if (!lines.isEmpty()) {
        const QString block = lines.join(QLatin1Char('\n'));
        append_log(block);
        run_commands_->append_log(block.toStdString() + '\n');
    }

    if (const auto changed = job_result_queue_->apply_to(
            jobs_, [this](const std::string& msg) { enqueue_log(msg); }))
        show_changed_rows(changed->first, changed->last);
    if (ended) run_commands_->on_run_ended(*ended);
    run_commands_->show_run();
    pump_timer_->start(kPumpPeriodMs);

    // After the pump has rescheduled itself: the log goes on behind the box.
    if (ended && ended->end() == RunEnd::session_expired && closing_ == Closing::no)
        show_refusal(Refusal(Refusal::Kind::error, "로그인 세션 만료",
                             "저장된 로그인 세션이 만료되었습니다. 로그인 후 '로그인 세션 저장'을 "
                             "다시 누르세요."));
}

void App::append_log(const QString& line) { log_panel_->append(line); }

void App::load_defaults() {
    for (const auto& [key, value] : DEFAULT_CONFIG().items())
        settings_panel_->set_field(default_field(key, value));
}

CommandFeedback App::feedback() {
    return CommandFeedback(*prompts_, [this](const std::string& msg) { enqueue_log(msg); });
}

void App::show_refusal(const Refusal& refusal) { feedback().show_refusal(refusal); }

}  // namespace tavno
