#pragma once
// The JSON text form shared by the settings file and the account file.

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace tavno::storage {

// Two-space indentation, one member or element per line, non-ASCII text written as itself,
// empty containers as "[]" and "{}", the platform's line ending and no final line break.
std::string json_text(const nlohmann::ordered_json& value);

// Our files nest four levels deep (document, job list, row, value); the rest is room for what
// a user adds by hand. Copying and writing a value recurse once per level, so a file nested a
// few hundred thousand levels deep would overflow the stack.
inline constexpr std::size_t kMaxJsonDepth = 64;
// A full job list of kMaxJobs rows holds about 2.6 million values; a file of millions of empty
// containers must not become gigabytes of them.
inline constexpr std::size_t kMaxJsonValues = 4'000'000;

// Parses a whole file's text. Throws std::runtime_error with a Korean text that names the
// problem: not UTF-8, a byte-order mark (the files are written without one), where the JSON
// breaks off, nesting deeper than kMaxJsonDepth or more than kMaxJsonValues values. The limits
// are checked on the text before the parse builds anything.
nlohmann::ordered_json parse_json_text(std::string_view text);

}  // namespace tavno::storage
