/*
 * Converts by way of char8_t strings, which std::filesystem::path takes and returns as UTF-8 on
 * every platform.
 */
#include "jobs/utf8_path.hpp"

namespace tavno {

std::filesystem::path path_from_utf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string utf8_text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace tavno
