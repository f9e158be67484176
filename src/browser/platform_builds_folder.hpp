#pragma once

// Our own browser builds, shared by both platform halves: the builds folder itself, then its
// sub-folders (newest name first), each holding the browser in one of the platform's layouts.

#include <filesystem>
#include <vector>

namespace tavno::cdp::detail::platform {

void add_builds_folder(std::vector<std::filesystem::path>& out, const std::filesystem::path& root,
                       const std::vector<std::filesystem::path>& layouts);

}  // namespace tavno::cdp::detail::platform
