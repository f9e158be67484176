/*
 * Checks how configure_driver_browsers_path() sets one environment variable: a cdp-browsers folder
 * inside the program folder is taken if it exists, and a value already set wins over it. Folders
 * and environment outlive each call, so every case rebuilds both before calling. The value found
 * at the start is put back at the end for later tests in the process.
 */
#include "portal/browser_builds.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kVariable = "CDP_BROWSERS_PATH";

// Unset gives nullopt and set but empty gives an empty string, so a case can tell the two apart.
std::optional<std::string> variable() {
    const char* value = std::getenv(kVariable);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace

TEST(BrowserBuilds, AFolderBesideTheProgramIsUsedUnlessTheUserChoseOne) {
    const std::optional<std::string> outer = variable();
    const fs::path program =
        fs::temp_directory_path() / ("tavno-builds-" + std::to_string(::getpid())) / "program";
    const fs::path builds = program / "cdp-browsers";

    struct Case {
        const char* what;
        bool folder_exists;
        std::optional<std::string> before;
        std::optional<std::string> after;
    };
    const Case cases[] = {
        {"folder and no choice", true, std::nullopt, builds.string()},
        {"the user's choice stays", true, "/opt/own-builds", "/opt/own-builds"},
        {"no folder, nothing set", false, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // Clears the builds folder left by the case before; otherwise the third case would find
        // one.
        fs::remove_all(program.parent_path());
        fs::create_directories(c.folder_exists ? builds : program);
        if (c.before)
            ::setenv(kVariable, c.before->c_str(), 1);
        else
            ::unsetenv(kVariable);
        tavno::configure_driver_browsers_path(program);
        EXPECT_EQ(variable(), c.after) << c.what;
    }

    // A relative program folder is taken from the working folder.
    fs::create_directories(builds);
    ::unsetenv(kVariable);
    // The working folder belongs to the whole process, so it is restored before the scratch tree
    // is removed.
    const fs::path previous = fs::current_path();
    fs::current_path(program.parent_path());
    tavno::configure_driver_browsers_path("program");
    fs::current_path(previous);
    EXPECT_EQ(variable(), builds.string());

    fs::remove_all(program.parent_path());
    if (outer)
        ::setenv(kVariable, outer->c_str(), 1);
    else
        ::unsetenv(kVariable);
}
