#pragma once
// What the page shows of the save button when a save raised no dialog: how many there are, which
// one a click would take, and where it and its surroundings sit.

#include <string>

#include "portal/step_context.hpp"

namespace tavno {

// One line for the save's error; what went wrong when the page could not be asked.
std::string collect_submit_button_diagnostics(const StepContext& ctx);

}  // namespace tavno
