#pragma once

#include <filesystem>
#include <string_view>

namespace tavno::cdp {

// Writes a file only its owner may read, from the moment it exists: a temporary file in the same
// folder, renamed over the target once complete. For what the browser hands over that holds
// someone's data (sessions, page captures). Throws cdp::Error.
void write_private_file(const std::filesystem::path& file, std::string_view content);

}  // namespace tavno::cdp
