#pragma once

// The temporary folders of the browsers we start are named after the process that owns them,
// tavno-cdp-<process id>-XXXXXX, so that a later start can tell which ones a killed program
// left behind. Each holds the browser's profile, whose SingletonSocket link names a folder of
// the browser's own beside it in the temporary folder.

#include <cstddef>
#include <filesystem>

namespace tavno::cdp {

// Removes from the temporary folder the browser folders of this user whose owning process is
// gone, each with the browser's singleton folder. Folders of running programs, of other users,
// of other names and links are left alone; so is a folder whose browser still runs. Returns how
// many were removed; never throws. For the program to call once at start.
std::size_t remove_stale_profiles();
std::size_t remove_stale_profiles(const std::filesystem::path& temp_folder);

namespace detail {

// A new, empty, owner-only browser folder of this process in the temporary folder.
std::filesystem::path make_profile_root();

// Removes the singleton folder that the profile's SingletonSocket link names, when it is the
// browser's own: in the temporary folder, owned by this user, holding nothing but Singleton*
// entries. A browser that exits removes it itself; one that was killed does not.
void remove_singleton_folder(const std::filesystem::path& profile) noexcept;

}  // namespace detail

}  // namespace tavno::cdp
