#pragma once
// One run of the job list, from the press of "스타트" until it has ended: what the window asks
// of it and what the worker tells of it. The window reads it at every pump and never waits on
// it; plain atomics, no lock.

#include <atomic>
#include <optional>

#include "portal/run_control.hpp"

namespace tavno {

// What the window shows of the run: none, waiting behind other browser work, taking its rows,
// or asked to end and not ended yet.
enum class RunState { idle, queued, running, stopping };

class RunTicket {
  public:
    explicit RunTicket(int rows) : rows_(rows) {}

    // The window asks; the run reads these between its steps.
    RunControl control;

    int rows() const { return rows_; }
    // idle once the run has ended.
    RunState state() const {
        switch (phase_.load()) {
            case Phase::queued:
            case Phase::running:
                if (control.stop_requested() || control.abort_requested())
                    return RunState::stopping;
                return phase_ == Phase::queued ? RunState::queued : RunState::running;
            case Phase::ended:
                break;
        }
        return RunState::idle;
    }
    bool ended() const { return phase_ == Phase::ended; }
    // How the run ended; absent while it goes on, and when it could not begin (the worker has
    // logged why).
    std::optional<RunEnd> end() const {
        const int code = end_.load();
        if (code < 0) return std::nullopt;
        return static_cast<RunEnd>(code);
    }

    // The worker's side.
    void mark_running() { phase_ = Phase::running; }
    void mark_ended(std::optional<RunEnd> end) {
        // The end is in place before anyone can see the run as ended.
        end_ = end ? static_cast<int>(*end) : -1;
        phase_ = Phase::ended;
    }

  private:
    enum class Phase { queued, running, ended };

    const int rows_;
    std::atomic<Phase> phase_{Phase::queued};
    std::atomic<int> end_{-1};
};

}  // namespace tavno
