#pragma once
// A failure caught from the portal's steps, read once for what it means and the same way by every
// pass over the rows (the run, the check after it, the pre-check) and by a run's first step: the
// end it brings on the whole run, if any, and else what it tells of the portal's part in the row.
// Each pass makes its rows' results and the run's end from that value alone.

#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "jobs/row_result.hpp"
#include "portal/run_control.hpp"
#include "portal/step_context.hpp"

namespace tavno {

struct StepFailure {
    // What the failure tells of the portal's part in the row.
    enum class Kind {
        // A step could not do its part: whether the portal took a press made before it is not
        // known.
        step_failed,
        // The portal did not answer a navigation (PortalUnavailable): it holds nothing of the row
        // yet.
        portal_unavailable,
        // The list, grown to its end, does not offer the call (CallNotListed).
        call_not_listed,
        // The portal took nothing of a press: it refused it (PortalRefused), or the button could
        // not be pressed (NotPressed).
        press_not_taken,
        // The portal answered a press in words the run cannot place (UnplacedAnswer).
        unplaced_answer,
    };
    Kind kind = Kind::step_failed;
    // The end the failure brings on the whole run: stopped when the user stopped the reading of
    // the list, session_expired at the portal's login form, aborted once the window asked the run
    // to end (whatever failed then: the browser it ended, most likely), browser_closed once the
    // browser went away. None for an ordinary failure of a step, which costs the row at most.
    std::optional<RunEnd> run_end;
    // The failure's words, as a row's result and the log give them; once the window asked the run
    // to end, the words of that request, whatever failed under it.
    std::string words;
    // The press an unplaced answer answered.
    AnsweredPress press = AnsweredPress::save;
};

// `failure`, a std::exception, read as a failure of a step. `abort_requested` and `browser_lost`
// are asked only when the failure's type does not end the run by itself.
StepFailure step_failure_of(const std::exception_ptr& failure,
                            const std::function<bool()>& abort_requested,
                            const std::function<bool()>& browser_lost);
// The failure a catch block of a run's steps is handling.
inline StepFailure step_failure_of(const StepContext& ctx) {
    return step_failure_of(std::current_exception(), ctx.abort_requested, ctx.browser_lost);
}

}  // namespace tavno
