#include "text_decoding.hpp"

#include <cstdint>

#include "importers/text_decoding_platform.hpp"

namespace tavno {

std::optional<std::string> decode_utf8_or_cp949(std::string bytes) {
    // Both platforms' converters count in 32-bit lengths.
    if (bytes.size() > INT32_MAX) return std::nullopt;
    if (text_decoding::is_valid_utf8(bytes)) return bytes;
    return text_decoding::cp949_to_utf8(bytes);
}

}  // namespace tavno
