#pragma once
// The three conversions every module applies to loosely typed record values.

#include <string>

#include <nlohmann/json_fwd.hpp>

namespace tavno {

// Absent, null, false, numeric zero, "" and empty containers give ""; a text gives itself
// untrimmed; integers give their digits; floating values the shortest text that reads back.
std::string value_text(const nlohmann::ordered_json& value);

// True when the text of the value is empty after trimming white space.
bool is_blank(const nlohmann::ordered_json& value);

// False for null, false, numeric zero, "" and empty containers; true for everything else,
// the texts "false" and "0" included.
bool value_flag(const nlohmann::ordered_json& value);

// Text with leading and trailing white space (ASCII and Unicode spaces) removed.
std::string trimmed(std::string_view text);

// Byte length of the white-space character the text starts with; 0 when it starts otherwise.
size_t white_space_prefix_size(std::string_view text);

// Optionally signed decimal digits with white space around them. Anything else, white space
// alone included, throws std::runtime_error with a readable message.
long long parse_whole_number(std::string_view text);

}  // namespace tavno
