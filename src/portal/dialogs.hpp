#pragma once
// Page dialogs: every one is counted, kept for the steps that read what it says, and accepted.

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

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
    // A dialog as it came: its place in the count (from 1), its kind and its words.
    struct Seen {
        int seq = 0;
        std::string type;
        std::string message;
    };
    // The dialogs that came after the count stood at `snapshot`, as far as they are still kept.
    std::vector<Seen> since(int snapshot) const;

  private:
    // Enough for what one step's press can raise.
    static constexpr std::size_t kKeptDialogs = 16;

    Logger log_;
    mutable std::mutex seen_mutex_;
    std::deque<Seen> seen_;
    // Raised by the page's dialog listener; read by the waits that expect a dialog.
    std::atomic<int> dialog_seq_{0};
};

}  // namespace tavno
