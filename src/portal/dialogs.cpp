/*
 * Stores each dialog's kind and words under the next number, logs it and accepts it; a count()
 * taken earlier and given to since() returns the later ones.
 */
#include "portal/dialogs.hpp"

#include "browser/cdp.hpp"
#include "portal/probe.hpp"

namespace tavno {

namespace {

// The persistent listener normally answers first, so this accept usually fails, and that is fine.
void accept_dialog_safely(cdp::Dialog& dialog) noexcept {
    probe::best_effort([&] { dialog.accept(); });
}

}  // namespace

void Dialogs::on_dialog(cdp::Dialog& dialog) {
    std::string message;
    std::string dtype = "dialog";
    // Read one by one: a failed read keeps its default, and the dialog still counts.
    probe::best_effort([&] { message = dialog.message(); });
    probe::best_effort([&] { dtype = dialog.type(); });
    {
        std::lock_guard lock(seen_mutex_);
        seen_.push_back({dialog_seq_ + 1, dtype, message});
        if (seen_.size() > kKeptDialogs) seen_.pop_front();
    }
    // Raised after the entry is stored, so a wait that sees the new count finds its words through
    // since().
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

std::vector<Dialogs::Seen> Dialogs::since(int snapshot) const {
    std::lock_guard lock(seen_mutex_);
    std::vector<Seen> after;
    for (const Seen& seen : seen_)
        if (seen.seq > snapshot) after.push_back(seen);
    return after;
}

}  // namespace tavno
