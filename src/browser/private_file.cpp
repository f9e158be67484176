/*
 * Hands the write unchanged to the platform layer, whose exceptions reach the caller.
 */
#include "browser/private_file.hpp"

#include "browser/platform.hpp"

namespace tavno::cdp {

void write_private_file(const std::filesystem::path& file, std::string_view content) {
    detail::platform::write_private_file_atomically(file, content);
}

}  // namespace tavno::cdp
