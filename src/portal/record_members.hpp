#pragma once
// Reading the members of the open records the run is handed, where a member may be missing or
// hold a value of any type.

#include <string>

#include <nlohmann/json_fwd.hpp>

namespace tavno {

// The member, or null when the record lacks it (null types as the empty text).
const nlohmann::ordered_json& member_or_null(const nlohmann::ordered_json& record, const char* key);

// The member as text; the default settings' value only when the member is missing, so that an
// empty address is passed on as it is.
std::string text_member_or_default(const nlohmann::ordered_json& config, const char* key);

// The member as a whole number; missing, empty or zero gives `fallback`.
int whole_number_or(const nlohmann::ordered_json& config, const char* key, int fallback);

}  // namespace tavno
