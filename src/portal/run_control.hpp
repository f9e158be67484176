#pragma once
// What the window asks of a run in progress, read by the worker between steps. Shared by the
// window thread, which requests, and the worker, which obeys; plain atomics, no lock.

#include <atomic>

namespace tavno {

class RunControl {
  public:
    // Let the row in progress finish, then end the run.
    void request_stop() noexcept { stop_.store(true); }
    // End the run at the next step boundary; the row in progress fails.
    void request_abort() noexcept { abort_.store(true); }
    bool stop_requested() const noexcept { return stop_.load(); }
    bool abort_requested() const noexcept { return abort_.load(); }

  private:
    std::atomic<bool> stop_{false};
    std::atomic<bool> abort_{false};
};

// How a run ended: every row taken, stopped after a row, cut short, sent back to the login, or
// left without its browser (closed by hand or crashed).
enum class RunEnd { finished, stopped, aborted, session_expired, browser_closed };

}  // namespace tavno
