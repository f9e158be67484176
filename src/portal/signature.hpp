#pragma once
// The customer's signature as text: the sign box switched to its text mode, the confirmer's name
// typed in, and the signature saved twice, each save answered by a dialog.

#include <string>

#include "portal/step_context.hpp"

namespace tavno {

// Throws when the sign box, its text mode or the confirmer's box is missing, or a save raised no
// dialog: a row without its signature cannot be completed.
void fill_signature_text(const StepContext& ctx, const std::string& confirmer);

}  // namespace tavno
