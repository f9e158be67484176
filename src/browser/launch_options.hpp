#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tavno::cdp {

// Environment variable naming the folder of our own browser builds, and that folder's
// usual name beside the program.
inline constexpr std::string_view kBrowsersPathEnv = "CDP_BROWSERS_PATH";
inline constexpr std::string_view kBrowsersSubfolder = "cdp-browsers";

// Points kBrowsersPathEnv at the folder unless the environment names one already.
void use_browsers_folder_unless_set(const std::filesystem::path& folder);

struct LaunchOptions {
    bool headless = false;
    int slow_mo_ms = 0;
    // "chrome" (installed Google Chrome), "msedge" (installed Microsoft Edge) or none
    // (our own Chromium build).
    std::optional<std::string> channel;
};

}  // namespace tavno::cdp
