#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace tavno {

// "[HH:MM:SS] message" in local 24-hour time.
std::string format_log_line(std::string_view message, std::time_t when);
std::string format_log_line(std::string_view message);

}  // namespace tavno
