#pragma once
// Which of the elements a field's selector matches is the field.

#include <string>

#include "browser/locator.hpp"
#include "portal/step_context.hpp"

namespace tavno {

// The one visible match where there is exactly one (a portal may keep a hidden input of the same
// name, such as the last meter reading), else the first match, whose fill then fails or is caught
// by the read-back before the first save.
cdp::Locator field_element(const StepContext& ctx, const std::string& selector);

}  // namespace tavno
