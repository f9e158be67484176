/*
 * Decodes base64 through a lookup table built at compile time. Padding is stripped first, then
 * every four characters gather into 24 bits and give three bytes, and a remainder of two or three
 * characters gives one or two more. Bad input throws, so no partial result is returned.
 */
#include "browser/base64.hpp"

#include "browser/errors.hpp"

#include <array>
#include <cstdint>

namespace tavno::cdp::detail {

namespace {

constexpr std::array<std::int8_t, 256> kValues = [] {
    std::array<std::int8_t, 256> values{};
    // -1 marks bytes outside the alphabet, since 0 is the value of 'A'.
    values.fill(-1);
    constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        values[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    return values;
}();

}  // namespace

std::string decode_base64(std::string_view text) {
    while (!text.empty() && text.back() == '=') text.remove_suffix(1);
    // A single leftover character carries 6 bits, too few for a byte.
    if (text.size() % 4 == 1) throw Error("cdp: base64 data of an impossible length");
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3 + 2);
    std::uint32_t bits = 0;
    int count = 0;
    for (const char c : text) {
        const std::int8_t value = kValues[static_cast<unsigned char>(c)];
        if (value < 0) throw Error("cdp: a character outside base64 in binary data");
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        if (++count == 4) {
            bytes += static_cast<char>(bits >> 16);
            bytes += static_cast<char>(bits >> 8);
            bytes += static_cast<char>(bits);
            bits = 0;
            count = 0;
        }
    }
    // Two characters hold 12 bits, and the low 4 are dropped: "QQ" gives 1040, and 1040 >> 4 is
    // 65, 'A'.
    if (count == 2) bytes += static_cast<char>(bits >> 4);
    if (count == 3) {
        bytes += static_cast<char>(bits >> 10);
        bytes += static_cast<char>(bits >> 2);
    }
    return bytes;
}

}  // namespace tavno::cdp::detail
