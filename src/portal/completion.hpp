#pragma once
// The completion of a call: its button pressed, and the dialog the portal answers with awaited.

#include "portal/step_context.hpp"

namespace tavno {

// Throws when the button cannot be pressed or no dialog answers it.
void click_complete_button_and_confirm(const StepContext& ctx);

}  // namespace tavno
