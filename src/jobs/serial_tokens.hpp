#pragma once
// Serial numbers as they appear in free text: maximal runs of eight or more A-Z/0-9 characters
// after upper-casing, the same rule for text files and for call cards on the portal.

#include <string>
#include <string_view>
#include <vector>

namespace tavno {

// ASCII letters upper-cased; every other byte unchanged.
std::string ascii_upper(std::string_view text);

// Distinct tokens in order of first occurrence. One pass over the text.
std::vector<std::string> serial_tokens(std::string_view text);

}  // namespace tavno
