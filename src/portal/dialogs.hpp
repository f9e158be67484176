#pragma once
// Page dialogs: every one is counted and accepted, and the steps whose click must raise one wait
// for the count to move.

#include <atomic>

#include "portal/step_context.hpp"

namespace tavno::cdp {
class Dialog;
}  // namespace tavno::cdp

namespace tavno {

class Dialogs {
  public:
    explicit Dialogs(Logger log) : log_(std::move(log)) {}

    // The page's persistent listener.
    void on_dialog(cdp::Dialog& dialog);
    int count() const { return dialog_seq_; }
    // For a click whose dialog must be answered even if the persistent listener is not.
    void arm_next_auto_accept(cdp::Page& page);
    // True when a dialog came after the count stood at `snapshot`, within `window_ms`.
    bool wait_for_dialog_after(cdp::Page& page, int snapshot, int window_ms);

  private:
    Logger log_;
    // Raised by the page's dialog listener; read by the waits that expect a dialog.
    std::atomic<int> dialog_seq_{0};
};

}  // namespace tavno
