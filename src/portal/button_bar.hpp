#pragma once
// The form's button bar: the save and the completion button are reached by one ladder, which
// differs only in the button's id.

#include <functional>
#include <string>

#include "portal/probe.hpp"
#include "portal/step_context.hpp"

namespace tavno {

void scroll_button_bar_into_view(const StepContext& ctx);
// Each rung's click has its dialog accepted even if the page's listener is not. `announce` hears
// each candidate's label just before its click.
probe::Outcome click_button_bar_button(const StepContext& ctx, const std::string& id,
                                       const std::function<void(const std::string&)>& announce);

}  // namespace tavno
