#pragma once
// The customer's signature as text: the sign box switched to its text mode and the confirmer's
// name typed in. Saving it is the report's save, a step of its own.

#include <string>

#include "portal/step_context.hpp"

namespace tavno {

// Throws when the sign box, its text mode or the confirmer's box is missing: a row without its
// signature cannot be completed.
void enter_signature_text(const StepContext& ctx, const std::string& confirmer);

}  // namespace tavno
