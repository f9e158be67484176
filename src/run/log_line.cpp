#include "run/log_line.hpp"

#include <array>

namespace tavno {

std::string format_log_line(std::string_view message, std::time_t when) {
    std::tm local{};
#if defined(_WIN32)
    localtime_s(&local, &when);
#else
    localtime_r(&when, &local);
#endif
    std::array<char, 16> stamp{};
    std::strftime(stamp.data(), stamp.size(), "[%H:%M:%S] ", &local);
    return std::string(stamp.data()) + std::string(message);
}

std::string format_log_line(std::string_view message) {
    return format_log_line(message, std::time(nullptr));
}

}  // namespace tavno
