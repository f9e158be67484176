#pragma once
// What a failure inside a run's steps means for the whole run, read the same way by every pass
// over the rows (the run, the check after it, the pre-check) and by the run's first step.

#include <exception>
#include <functional>
#include <optional>

#include "portal/run_control.hpp"
#include "portal/step_context.hpp"

namespace tavno {

// The end the failure brings on the run: the portal showed its login form, the window asked the
// run to end (whatever failed then: the browser it ended, most likely), or the browser went away.
// None for an ordinary failure of a step, which costs the row at most.
std::optional<RunEnd> run_end_of(const std::exception& failure,
                                 const std::function<bool()>& abort_requested,
                                 const std::function<bool()>& browser_lost);
inline std::optional<RunEnd> run_end_of(const StepContext& ctx, const std::exception& failure) {
    return run_end_of(failure, ctx.abort_requested, ctx.browser_lost);
}

}  // namespace tavno
