#pragma once
// The settings record handed to the portal automation, and its defaults.

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace tavno {

using ConfigRecord = nlohmann::ordered_json;

// The portal's host, shared by both default addresses.
inline constexpr std::string_view PORTAL_HOST = "portal.tavno.example";

std::string default_login_url();
std::string default_call_list_url();

// The eight settings in the order the window fills its fields from them.
const ConfigRecord& DEFAULT_CONFIG();

inline constexpr std::string_view CREDENTIALS_STORE_FILE = "tavno_login_credentials.json";
inline constexpr std::string_view BROWSER_DRIVER_NAME = "cdp";
inline constexpr std::string_view SESSION_STATE_FILE = "tavno_cdp_storage_state.json";

// One settings field as the window holds it: text fields and flag fields.
struct ConfigField {
    std::string key;
    std::variant<std::string, bool> value;
};

// Builds a ConfigRecord from the fields in their order: the two millisecond settings are read
// as whole numbers (empty gives 0 and 15000); throws std::runtime_error on any other text.
ConfigRecord build_config(const std::vector<ConfigField>& fields);

}  // namespace tavno
