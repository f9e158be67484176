#include "browser/platform_windows_command_line.hpp"

#include <gtest/gtest.h>

namespace tavno::cdp::detail::platform {
namespace {

// Each row is checked here against the quoting rules; on Windows the launch test also hands
// the same kind of arguments to a real process and reads back what it received.
TEST(WindowsCommandLine, QuotesOnlyWhatTheRuntimeWouldSplitOrUnescape) {
    const struct {
        std::string argument, quoted;
    } cases[] = {
        {"--headless", "--headless"},
        {"C:\\Program Files\\x", "\"C:\\Program Files\\x\""},
        {"", "\"\""},
        {"a\\b\\\\c", "a\\b\\\\c"},  // backslashes alone stay as they are
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"back\\\"slash", "\"back\\\\\\\"slash\""},  // \" becomes \\\"
        {"ends in space\\", "\"ends in space\\\\\""},
        {"ends\\\\", "ends\\\\"},  // no quotes needed, so nothing to protect
        {"tab\there", "\"tab\there\""},
        {"--user-data-dir=C:\\Users\\김 기사\\AppData",
         "\"--user-data-dir=C:\\Users\\김 기사\\AppData\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quote_windows_argument(c.argument), c.quoted) << c.argument;
}

TEST(WindowsCommandLine, ProgramIsQuotedOnlyForBlanks) {
    EXPECT_EQ(windows_command_line("C:\\b\\chrome.exe", {"--a", "b c"}),
              "C:\\b\\chrome.exe --a \"b c\"");
    EXPECT_EQ(windows_command_line("C:\\Program Files\\chrome.exe", {}),
              "\"C:\\Program Files\\chrome.exe\"");
}

}  // namespace
}  // namespace tavno::cdp::detail::platform
