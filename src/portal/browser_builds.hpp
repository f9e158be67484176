#pragma once
// Where the browser driver finds browser builds that ship with the program.

#include <filesystem>

namespace tavno {

// Points the browser driver at a folder of browser builds beside the program, unless the user
// already chose one in the environment. Any failure leaves the driver's own default in place.
// Runs at start-up, before any browser is launched.
void configure_driver_browsers_path(const std::filesystem::path& program_folder) noexcept;

}  // namespace tavno
