#pragma once
// The report saved with the signature: the save button pressed and the dialog the portal answers
// with awaited. The portal wants it saved twice.

#include "portal/step_context.hpp"

namespace tavno {

inline constexpr int kReportSaves = 2;

// Save `round` of kReportSaves. Throws when the button cannot be pressed or no dialog answers it.
void save_report(const StepContext& ctx, int round);

}  // namespace tavno
