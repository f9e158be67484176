/*
 * Expands one builds folder into candidate paths, pairing the folder and then its direct
 * sub-folders with the given layouts.
 */
#include "browser/platform_builds_folder.hpp"

#include <algorithm>
#include <functional>

namespace fs = std::filesystem;

namespace tavno::cdp::detail::platform {

void add_builds_folder(std::vector<fs::path>& out, const fs::path& root,
                       const std::vector<fs::path>& layouts) {
    for (const auto& l : layouts) out.push_back(root / l);
    std::error_code ec;
    std::vector<fs::path> subs;
    // A missing or unreadable root sets ec, which ends the loop without throwing.
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec)) subs.push_back(it->path());
    // Compares as text: "1200" comes before "1100".
    std::sort(subs.begin(), subs.end(), std::greater<>());
    for (const auto& s : subs)
        for (const auto& l : layouts) out.push_back(s / l);
}

}  // namespace tavno::cdp::detail::platform
