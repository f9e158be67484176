#pragma once

// The command line a Windows program receives is one string that the program splits itself.
// Browsers split it by the rules of the Microsoft C runtime (CommandLineToArgvW), so every
// argument is quoted for those rules; the text stays UTF-8 here and is widened at the call.

#include <string>
#include <string_view>
#include <vector>

namespace tavno::cdp::detail::platform {

// One argument as the C runtime will read it back: bare when it needs no quoting, otherwise in
// quotation marks with backslashes doubled only where they precede a quotation mark.
std::string quote_windows_argument(std::string_view argument);

// The program (quoted when it holds blanks; a path cannot hold a quotation mark) followed by
// every argument, separated by single blanks.
std::string windows_command_line(std::string_view program, const std::vector<std::string>& args);

}  // namespace tavno::cdp::detail::platform
