#pragma once
// The completion of a call: its button pressed once, and the portal's answer awaited past the
// page's own question.

#include "portal/step_context.hpp"

namespace tavno {

// Throws NotPressed when the button cannot be pressed, PortalRefused when the portal refuses the
// completion, and a plain error when no answer comes: the call may then have been completed.
void click_complete_button_and_confirm(const StepContext& ctx);

}  // namespace tavno
