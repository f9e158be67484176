#pragma once
// File paths as the UTF-8 text the rest of the program keeps them in, both ways. A narrow
// std::filesystem::path is not UTF-8 on Windows (MinGW's library takes one byte as one
// character, Microsoft's the ANSI code page): Korean file and folder names, a Korean user's
// home folder among them, come out garbled or not at all. Through char8_t they stay whole.

#include <filesystem>
#include <string>
#include <string_view>

namespace tavno {

std::filesystem::path path_from_utf8(std::string_view text);
std::string utf8_text(const std::filesystem::path& path);

}  // namespace tavno
