// Page dialogs: every one is counted and accepted, and the steps whose click must raise one wait
// for the count to move.

#include <chrono>

#include "browser/cdp.hpp"
#include "portal/tavno_automation.hpp"

namespace tavno {

namespace {

constexpr int kPollMs = 100;

}  // namespace

void TavnoAutomation::_on_dialog(cdp::Dialog& dialog) {
    std::string message;
    std::string dtype = "dialog";
    probe::best_effort([&] { message = dialog.message(); });
    probe::best_effort([&] { dtype = dialog.type(); });
    ++_dialog_seq;
    if (!message.empty())
        log("알림창(" + dtype + "): " + message);
    else
        log("알림창(" + dtype + ") 발생");
    _accept_dialog_safely(dialog);
}

// The persistent listener normally answers first, so this accept usually fails, and that is fine.
void TavnoAutomation::_accept_dialog_safely(cdp::Dialog& dialog) noexcept {
    probe::best_effort([&] { dialog.accept(); });
}

void TavnoAutomation::_arm_next_dialog_auto_accept() {
    probe::best_effort([&] {
        current_page().once_dialog([](cdp::Dialog& dialog) { _accept_dialog_safely(dialog); });
    });
}

bool TavnoAutomation::wait_for_dialog_after(int snapshot, int window_ms) {
    cdp::Page& p = current_page();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(window_ms);
    const auto counted = [&] { return _dialog_seq != snapshot; };
    while (std::chrono::steady_clock::now() < deadline && !counted()) {
        // A page that cannot wait will not bring the dialog either: test the count at once. A
        // poll step ends the moment the listener has counted the dialog, not at its full length.
        if (probe::failure_of([&] { p.wait_for_timeout_unless(kPollMs, counted); })) break;
    }
    return _dialog_seq != snapshot;
}

}  // namespace tavno
