// Closing the window: a run going on is asked about, cut short and its browser released, without
// the window ever waiting on the run.
#include "shell/app.hpp"

#include <QCoreApplication>
#include <QMainWindow>
#include <QTimer>

#include "portal/tavno_automation.hpp"
#include "shell/command_guard.hpp"
#include "shell/run_commands.hpp"
#include "shell/run_panel.hpp"
#include "shell/window_placement.hpp"

namespace tavno {

namespace {

constexpr int kClosingTickMs = 50;

}  // namespace

bool App::on_window_close() {
    switch (closing_) {
        case Closing::done:
            return true;
        case Closing::waiting:
            return false;
        case Closing::no:
            break;
    }
    if (ask_before_closing_ && !run_commands_->confirm_ending_run()) return false;
    remember_window_place(*root_, splitters());

    // Work still queued is dropped; work under way is cut at its next step boundary.
    task_queue_->clear();
    run_commands_->cut_short();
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
    if (!browser_killed_ &&
        std::chrono::steady_clock::now() - closing_since_ >= RunCommands::kAbortGrace) {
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
