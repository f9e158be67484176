#pragma once
// The two conversions decoding needs from the platform: ICU on Linux (text_decoding_icu.cpp),
// the Windows API on Windows (text_decoding_windows.cpp), so that the Windows program carries
// no ICU. CMake picks the file; nothing else asks which platform it is.

#include <optional>
#include <string>

namespace tavno::text_decoding {

// Whether every byte sequence is well-formed UTF-8: no overlong forms, surrogates or
// truncated characters. Inputs are at most INT32_MAX bytes.
bool is_valid_utf8(const std::string& bytes);

// The bytes read with Windows' own code page 949 table, as UTF-8; nothing when a sequence is
// not valid there. Inputs are at most INT32_MAX bytes.
std::optional<std::string> cp949_to_utf8(const std::string& bytes);

}  // namespace tavno::text_decoding
