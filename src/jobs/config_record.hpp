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
inline constexpr std::string_view kPortalHost = "portal.tavno.example";

std::string default_login_url();
std::string default_call_list_url();

// The eight settings in the order the window fills its fields from them.
const ConfigRecord& DEFAULT_CONFIG();

inline constexpr std::string_view CREDENTIALS_STORE_FILE = "tavno_login_credentials.json";
inline constexpr std::string_view kBrowserDriverName = "cdp";
inline constexpr std::string_view SESSION_STATE_FILE = "tavno_cdp_storage_state.json";

// One settings field as the window holds it: text fields and flag fields.
struct ConfigField {
    std::string key;
    std::variant<std::string, bool> value;
};

// The two millisecond settings take whole numbers from 0 to an hour: a longer delay or time
// limit is a mistake, and the browser driver holds both in an int.
inline constexpr long long kMaxMilliseconds = 3'600'000;

bool is_millisecond_setting(std::string_view key);
// The start of a value's text for a message: a value pasted by mistake can be megabytes long.
std::string value_excerpt(std::string_view text);
// The value of a millisecond setting's text: its default (0 or 15000) when empty, else the text
// read as a whole number. Throws std::runtime_error naming the setting and its text for any
// other text and for a number outside 0 to kMaxMilliseconds.
long long millisecond_setting(std::string_view key, std::string_view text);

// Builds a ConfigRecord from the fields in their order, the millisecond settings read by
// millisecond_setting (whose errors pass through).
ConfigRecord build_config(const std::vector<ConfigField>& fields);

}  // namespace tavno
