#include "portal/browser_builds.hpp"

#include <cstdlib>
#include <string>

#include "browser/launch_options.hpp"

namespace tavno {

void configure_driver_browsers_path(const std::filesystem::path& program_folder) noexcept {
    try {
        const std::string variable(cdp::BROWSERS_PATH_ENV);
        const std::filesystem::path candidate =
            std::filesystem::absolute(program_folder) / std::string(cdp::BROWSERS_SUBFOLDER);
        std::error_code ignored;
        if (!std::filesystem::is_directory(candidate, ignored)) return;
        if (std::getenv(variable.c_str())) return;
        ::setenv(variable.c_str(), candidate.c_str(), 0);
    } catch (...) {
    }
}

}  // namespace tavno
