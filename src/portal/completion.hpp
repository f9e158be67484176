#pragma once
// The completion of a call: its button pressed once, and the portal's answer awaited past the
// page's own question.

#include "jobs/success_words.hpp"
#include "portal/step_context.hpp"

namespace tavno {

// Throws NotPressed when the button cannot be pressed, PortalRefused when the portal refuses the
// completion, UnplacedAnswer when its box says neither success (known or `taught`) nor refusal,
// and a plain error when no answer comes: in the last two the call may have been completed.
void click_complete_button_and_confirm(const StepContext& ctx, const SuccessWords& taught);

}  // namespace tavno
