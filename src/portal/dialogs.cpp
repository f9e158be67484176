#include "portal/dialogs.hpp"

#include <chrono>

#include "browser/cdp.hpp"
#include "portal/probe.hpp"

namespace tavno {

namespace {

constexpr int kPollMs = 100;

// The persistent listener normally answers first, so this accept usually fails, and that is fine.
void accept_dialog_safely(cdp::Dialog& dialog) noexcept {
    probe::best_effort([&] { dialog.accept(); });
}

}  // namespace

void Dialogs::on_dialog(cdp::Dialog& dialog) {
    std::string message;
    std::string dtype = "dialog";
    probe::best_effort([&] { message = dialog.message(); });
    probe::best_effort([&] { dtype = dialog.type(); });
    ++dialog_seq_;
    if (!message.empty())
        log_("알림창(" + dtype + "): " + message);
    else
        log_("알림창(" + dtype + ") 발생");
    accept_dialog_safely(dialog);
}

void Dialogs::arm_next_auto_accept(cdp::Page& page) {
    probe::best_effort(
        [&] { page.once_dialog([](cdp::Dialog& dialog) { accept_dialog_safely(dialog); }); });
}

bool Dialogs::wait_for_dialog_after(cdp::Page& page, int snapshot, int window_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(window_ms);
    const auto counted = [&] { return dialog_seq_ != snapshot; };
    while (std::chrono::steady_clock::now() < deadline && !counted()) {
        // A page that cannot wait will not bring the dialog either: test the count at once. A
        // poll step ends the moment the listener has counted the dialog, not at its full length.
        if (probe::failure_of([&] { page.wait_for_timeout_unless(kPollMs, counted); })) break;
    }
    return dialog_seq_ != snapshot;
}

}  // namespace tavno
