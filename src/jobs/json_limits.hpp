#pragma once
// How deep and how large a JSON document read from a file may be: the settings, account and
// browser session files, all of which anyone may have written.

#include <cstddef>
#include <string_view>

namespace tavno {

// Our files nest four levels deep (document, job list, row, value); the rest is room for what
// a user adds by hand. Copying and writing a value recurse once per level, so a file nested a
// few hundred thousand levels deep would overflow the stack.
inline constexpr std::size_t kMaxJsonDepth = 64;
// A full job list of kMaxJobs rows holds about 2.6 million values; a file of millions of empty
// containers must not become gigabytes of them.
inline constexpr std::size_t kMaxJsonValues = 4'000'000;

// Checks the text before any parse builds something from it. Throws std::runtime_error with a
// Korean text when it nests deeper than kMaxJsonDepth or holds more than kMaxJsonValues values;
// malformed text is left to the parse that follows.
void check_json_limits(std::string_view text);

}  // namespace tavno
