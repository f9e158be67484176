/*
 * Judges a failure by its type first and asks the callbacks after, abort before lost browser, so a
 * browser that went away under an abort still reads as aborted.
 */
#include "portal/run_end_of.hpp"

namespace tavno {

std::optional<RunEnd> run_end_of(const std::exception& failure,
                                 const std::function<bool()>& abort_requested,
                                 const std::function<bool()>& browser_lost) {
    if (dynamic_cast<const SessionExpired*>(&failure)) return RunEnd::session_expired;
    if (dynamic_cast<const RunAborted*>(&failure) || abort_requested()) return RunEnd::aborted;
    if (browser_lost()) return RunEnd::browser_closed;
    return std::nullopt;
}

}  // namespace tavno
