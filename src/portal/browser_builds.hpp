#pragma once
// The browser driver's start-up steps: where it finds browser builds that ship with the
// program, and what an earlier start that was killed left behind.

#include <cstddef>
#include <filesystem>

namespace tavno {

// Points the browser driver at a folder of browser builds beside the program, unless the user
// already chose one in the environment. Any failure leaves the driver's own default in place.
// Runs at start-up, before any browser is launched.
void configure_driver_browsers_path(const std::filesystem::path& program_folder) noexcept;

// Removes the temporary browser folders that earlier starts of the program left behind when
// they were killed, with the browser's own singleton folder each points to; folders of programs
// still running are left alone. Returns how many were removed; never throws. Runs at start-up,
// before any browser is launched.
std::size_t remove_stale_browser_folders() noexcept;

}  // namespace tavno
