#include "importers/text_decoding_platform.hpp"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace tavno::text_decoding {

namespace {

constexpr UINT kKoreanCodePage = 949;

// How many UTF-16 units the bytes make in the code page; nothing when a sequence is invalid
// there. MB_ERR_INVALID_CHARS makes Windows refuse instead of putting in a replacement
// character, which would pass a file of some other encoding off as text.
std::optional<int> utf16_length(UINT code_page, const std::string& bytes) {
    if (bytes.empty()) return 0;
    const int length = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(),
                                           static_cast<int>(bytes.size()), nullptr, 0);
    if (length == 0) return std::nullopt;
    return length;
}

}  // namespace

bool is_valid_utf8(const std::string& bytes) { return utf16_length(CP_UTF8, bytes).has_value(); }

std::optional<std::string> cp949_to_utf8(const std::string& bytes) {
    const auto wide_length = utf16_length(kKoreanCodePage, bytes);
    if (!wide_length) return std::nullopt;
    if (*wide_length == 0) return std::string();
    std::wstring wide(static_cast<size_t>(*wide_length), L'\0');
    if (MultiByteToWideChar(kKoreanCodePage, MB_ERR_INVALID_CHARS, bytes.data(),
                            static_cast<int>(bytes.size()), wide.data(),
                            *wide_length) != *wide_length)
        return std::nullopt;

    // Single bytes such as 0x80 and 0xFF become two or three UTF-8 bytes, so Windows measures
    // the output first. Past what an int counts the call fails, and the file is refused.
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), *wide_length, nullptr, 0, nullptr, nullptr);
    if (length == 0) return std::nullopt;
    std::string text(static_cast<size_t>(length), '\0');
    if (WideCharToMultiByte(CP_UTF8, 0, wide.data(), *wide_length, text.data(), length, nullptr,
                            nullptr) != length)
        return std::nullopt;
    return text;
}

}  // namespace tavno::text_decoding
