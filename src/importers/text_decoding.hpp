#pragma once
// Text files from Korean Windows machines come in UTF-8 or in code page 949.

#include <optional>
#include <string>

namespace tavno {

// The bytes as UTF-8 text: returned as they are when they are valid UTF-8, else converted
// from code page 949 when they are valid there; nothing when they are neither.
std::optional<std::string> decode_utf8_or_cp949(std::string bytes);

}  // namespace tavno
