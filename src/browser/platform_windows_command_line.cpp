#include "browser/platform_windows_command_line.hpp"

namespace tavno::cdp::detail::platform {

std::string quote_windows_argument(std::string_view argument) {
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos)
        return std::string(argument);
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count double only in front of a quotation mark, whose own escape adds one.
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    // The closing quotation mark must not be escaped by a trailing backslash of the argument.
    out.append(backslashes * 2, '\\');
    out += '"';
    return out;
}

std::string windows_command_line(std::string_view program, const std::vector<std::string>& args) {
    std::string line = program.find_first_of(" \t") == std::string_view::npos
                           ? std::string(program)
                           : "\"" + std::string(program) + "\"";
    for (const auto& a : args) line += " " + quote_windows_argument(a);
    return line;
}

}  // namespace tavno::cdp::detail::platform
