#pragma once
// The small page steps every part of the run shares. The ones that take a row's value answer false
// when the value was not empty and the page would not take it (they have logged why).

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "portal/step_context.hpp"

namespace tavno {

void wait_1s(const StepContext& ctx, const std::string& reason = {});
// shown_value replaces the value in the log line (the password is never logged).
bool fill_if_present(const StepContext& ctx, const std::string& selector,
                     const nlohmann::ordered_json& value,
                     const std::optional<std::string>& shown_value = std::nullopt);
bool select_if_present(const StepContext& ctx, const std::string& selector,
                       const nlohmann::ordered_json& value);
void click_if_exists_by_role(const StepContext& ctx, const std::string& role,
                             const std::string& name);
// False as well when the file is not there; the page is then not asked.
bool attach_file(const StepContext& ctx, const std::string& selector, const std::string& path);
// Throws SessionExpired when the page shows the portal's login form.
void ensure_session_alive(const StepContext& ctx);

}  // namespace tavno
