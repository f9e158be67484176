#pragma once
// The report saved with the signature: the save button pressed and the dialog the portal answers
// with awaited. The portal wants it saved twice.

#include "jobs/success_words.hpp"
#include "portal/step_context.hpp"

namespace tavno {

inline constexpr int kReportSaves = 2;
// A save refused on its way (reset, no answer, 5xx) is pressed again at most this often.
inline constexpr int kSaveRetries = 2;

// Save `round` of kReportSaves, stored only once the portal says so in its success words (the
// known ones or `taught`). Throws PortalRefused when the portal refuses it (after the retries of
// a refusal that may pass), UnplacedAnswer when its box says something else, and a plain error
// when the button cannot be pressed or nothing answers.
void save_report(const StepContext& ctx, int round, const SuccessWords& taught);

}  // namespace tavno
