// The run in the window: the run band, the commands a run locks, stopping a run, and ending one
// when the session or the window closes, without the window ever waiting on the run.
#include "shell/app.hpp"

#include <QCoreApplication>
#include <QMainWindow>
#include <QTimer>

#include "portal/tavno_automation.hpp"
#include "run/failed_rows.hpp"
#include "run/run.hpp"
#include "shell/command_guard.hpp"
#include "shell/job_list_panel.hpp"
#include "shell/job_table_view.hpp"
#include "shell/run_panel.hpp"
#include "shell/settings_panel.hpp"

namespace tavno {

namespace {

// How long a run cut short may take to reach its next step boundary before its browser is
// killed. A step that answers does so well within it; the window is gone within 5 s either way.
constexpr std::chrono::milliseconds kAbortGrace{3000};
constexpr int kClosingTickMs = 50;

}  // namespace

void App::on_stop() {
    if (!run_) return;
    run_->request_stop();
    show_run();
}

bool App::confirm_ending_run() {
    if (!run_) return true;
    return prompts_->question(QStringLiteral("작업 진행 중"),
                              QStringLiteral("작업이 진행 중입니다. 중지하고 종료할까요?"));
}

void App::abort_run() {
    if (!run_) return;
    run_->request_abort();
    QTimer::singleShot(kAbortGrace, run_panel_, [this, run = run_] {
        if (!run->has_ended()) automation_->kill_browser_now();
    });
    show_run();
}

void App::on_run_ended(const Run& run) {
    if (closing_ == Closing::no) run_panel_->show_ended(run.end(), run.rows_reported(), run.rows());
    run_ = nullptr;
}

void App::show_run() {
    settings_panel_->set_run_exclusive_enabled(!run_);
    job_list_panel_->set_list_loading_enabled(!run_);
    const bool may_rerun = !run_ && closing_ == Closing::no;
    // Looked for once per change of the list, not at every tick of the pump.
    if (may_rerun && !any_row_to_run_again_)
        any_row_to_run_again_ = any_row_to_run_again(jobs_.records());
    run_panel_->set_rerun_enabled(may_rerun && *any_row_to_run_again_);
    job_list_panel_->table()->show_working_row(run_ ? run_->working_row() : std::nullopt);
    if (!run_ || closing_ != Closing::no) return;
    run_panel_->show_run(run_->state(), run_->progress());
}

bool App::on_window_close() {
    switch (closing_) {
        case Closing::done:
            return true;
        case Closing::waiting:
            return false;
        case Closing::no:
            break;
    }
    if (ask_before_closing_ && !confirm_ending_run()) return false;

    // Work still queued is dropped; work under way is cut at its next step boundary.
    task_queue_->clear();
    if (run_) run_->request_abort();
    if (automation_->shutdown_within(std::chrono::milliseconds(0))) {
        closing_ = Closing::done;
        return true;
    }
    closing_ = Closing::waiting;
    closing_since_ = std::chrono::steady_clock::now();
    run_panel_->show_closing();
    closing_timer_ = new QTimer(root_);
    connect_guarded(closing_timer_, &QTimer::timeout,
                    [this](const auto&...) { continue_closing(); });
    closing_timer_->start(kClosingTickMs);
    return false;
}

void App::close_without_asking() {
    ask_before_closing_ = false;
    if (root_->close()) QCoreApplication::quit();
}

void App::continue_closing() {
    if (!browser_killed_ && std::chrono::steady_clock::now() - closing_since_ >= kAbortGrace) {
        browser_killed_ = true;
        automation_->kill_browser_now();
    }
    if (!automation_->shutdown_within(std::chrono::milliseconds(0))) return;
    closing_timer_->stop();
    closing_ = Closing::done;
    root_->close();
    // A box left open keeps the program's event loop going after the window has gone.
    if (!ask_before_closing_) QCoreApplication::quit();
}

}  // namespace tavno
