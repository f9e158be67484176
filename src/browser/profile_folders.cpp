/*
 * Names temporary browser folders after their owning process, and deletes those whose owner is
 * gone. The cleanup walks the temporary folder, reads a process id from each name and passes over
 * an entry unless its owner is dead, it is a real folder of this user and its browser has stopped.
 * The browser's singleton folder goes first, then the folder itself.
 */
#include "browser/profile_folders.hpp"

#include "browser/platform.hpp"

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

namespace fs = std::filesystem;
namespace platform = tavno::cdp::detail::platform;

namespace tavno::cdp {

namespace {

constexpr std::string_view kPrefix = "tavno-cdp-";
constexpr std::string_view kSingletonPrefix = "Singleton";

std::optional<int> number_of(std::string_view digits) {
    int value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole text must be a number that fits an int: "12x", an overflowing value and an empty
    // text give nothing.
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty())
        return std::nullopt;
    return value;
}

// The owner of a folder named tavno-cdp-<pid>-XXXXXX, or nothing for any other name.
std::optional<int> owner_of(std::string_view name) {
    if (!name.starts_with(kPrefix)) return std::nullopt;
    name.remove_prefix(kPrefix.size());
    const size_t dash = name.find('-');
    // For "tavno-cdp-4321-Ab12Cd" the rest is "4321-Ab12Cd": 11 characters, dash at 4, so 11 - 4 -
    // 1 = 6 and the owner is 4321.
    if (dash == std::string_view::npos || name.size() - dash - 1 != 6) return std::nullopt;
    return number_of(name.substr(0, dash));
}

// The profile's SingletonLock link reads "<host>-<browser pid>".
bool browser_still_runs(const fs::path& profile) {
    std::error_code error;
    const std::string lock = fs::read_symlink(profile / "SingletonLock", error).string();
    // Searched from the end because a host name may hold dashes itself: "my-host-77" splits into
    // "my-host" and 77.
    const size_t dash = lock.rfind('-');
    if (error || dash == std::string::npos) return false;
    const std::optional<int> pid = number_of(std::string_view(lock).substr(dash + 1));
    return pid && lock.substr(0, dash) == platform::host_name() && platform::process_exists(*pid);
}

bool is_own_real_folder(const fs::path& entry) {
    std::error_code error;
    // The status is that of the entry itself, so a link to a folder does not pass as a folder.
    return fs::symlink_status(entry, error).type() == fs::file_type::directory &&
           platform::owned_by_current_user(entry);
}

bool is_temp_folder(const fs::path& folder, const fs::path& temp_folder) {
    std::error_code error;
    return fs::equivalent(folder, temp_folder, error) || fs::equivalent(folder, "/tmp", error);
}

bool holds_only_singleton_entries(const fs::path& folder) {
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (!it->path().filename().string().starts_with(kSingletonPrefix)) return false;
    // A folder that could not be listed to its end counts as holding something else; an empty one
    // passes.
    return !error;
}

}  // namespace

std::size_t remove_stale_profiles() {
    std::error_code error;
    const fs::path temp_folder = fs::temp_directory_path(error);
    return error ? 0 : remove_stale_profiles(temp_folder);
}

std::size_t remove_stale_profiles(const fs::path& temp_folder) {
    std::size_t removed = 0;
    std::error_code error;
    for (fs::directory_iterator it(temp_folder, error), end; !error && it != end;
         it.increment(error)) {
        const fs::path root = it->path();
        const std::optional<int> owner = owner_of(root.filename().string());
        if (!owner || *owner == platform::current_process_id() ||
            platform::process_exists(*owner) || !is_own_real_folder(root) ||
            browser_still_runs(root / "profile"))
            continue;
        // Must precede the removal of root: the link that leads to the singleton folder lies
        // inside the profile.
        detail::remove_singleton_folder(root / "profile");
        std::error_code failed;
        fs::remove_all(root, failed);
        if (!failed) ++removed;
    }
    return removed;
}

namespace detail {

fs::path make_profile_root() {
    return platform::make_temp_dir(std::string(kPrefix) +
                                   std::to_string(platform::current_process_id()) + "-");
}

void remove_singleton_folder(const fs::path& profile) noexcept {
    try {
        std::error_code error;
        const fs::path target = fs::read_symlink(profile / "SingletonSocket", error);
        // The link names the socket, not its folder, so the folder to remove is the target's
        // parent.
        if (error || !target.is_absolute() || target.filename() != "SingletonSocket") return;
        const fs::path folder = target.parent_path();
        // The profile is <temporary folder>/<root>/profile, so two steps up give the temporary
        // folder.
        if (!is_temp_folder(folder.parent_path(), profile.parent_path().parent_path()) ||
            !is_own_real_folder(folder) || !holds_only_singleton_entries(folder))
            return;
        fs::remove_all(folder, error);
    } catch (...) {
        // Paths that cannot even be formed are not ours to remove.
    }
}

}  // namespace detail

}  // namespace tavno::cdp
