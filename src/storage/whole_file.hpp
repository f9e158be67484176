#pragma once
// Reading a file whole, and replacing one so that a failed save leaves the old file intact.

#include <cstddef>
#include <string>
#include <string_view>

namespace tavno::storage {

enum class FileAccess {
    usual,       // a new file follows the umask; a replaced one keeps its permissions
    owner_only,  // 0600 from the moment the temporary file exists, never wider
};

// Paths are UTF-8. Both throw std::runtime_error with a Korean text and the system's reason;
// the caller knows which file it was. Reading refuses, before reading anything, what is not a
// regular file (a named pipe would block for ever) and a file larger than max_bytes.
std::string read_whole_file(const std::string& path, std::size_t max_bytes);
void replace_file(const std::string& path, std::string_view content, FileAccess access);

}  // namespace tavno::storage
