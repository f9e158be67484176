/*
 * Runs two start-up steps of the browser layer and swallows their exceptions, since one leaving a
 * noexcept function would end the program.
 */
#include "portal/browser_builds.hpp"

#include <string>

#include "browser/launch_options.hpp"
#include "browser/profile_folders.hpp"

namespace tavno {

void configure_driver_browsers_path(const std::filesystem::path& program_folder) noexcept {
    try {
        const std::filesystem::path candidate =
            std::filesystem::absolute(program_folder) / std::string(cdp::kBrowsersSubfolder);
        // With the error_code overload, a folder that cannot be examined counts as absent instead
        // of throwing.
        std::error_code ignored;
        if (!std::filesystem::is_directory(candidate, ignored)) return;
        cdp::use_browsers_folder_unless_set(candidate);
    } catch (...) {
    }
}

std::size_t remove_stale_browser_folders() noexcept {
    try {
        return cdp::remove_stale_profiles();
    } catch (...) {
        // What cannot be swept now is swept at a later start.
        return 0;
    }
}

}  // namespace tavno
