#pragma once
// The JSON text form shared by the settings file and the account file.

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "jobs/json_limits.hpp"

namespace tavno::storage {

// Two-space indentation, one member or element per line, non-ASCII text written as itself,
// empty containers as "[]" and "{}", the platform's line ending and no final line break.
std::string json_text(const nlohmann::ordered_json& value);

// Parses a whole file's text. Throws std::runtime_error with a Korean text that names the
// problem: not UTF-8, a byte-order mark (the files are written without one), where the JSON
// breaks off, nesting deeper than kMaxJsonDepth or more than kMaxJsonValues values. The limits
// are checked on the text before the parse builds anything.
nlohmann::ordered_json parse_json_text(std::string_view text);

}  // namespace tavno::storage
