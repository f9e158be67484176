/*
 * Puts a local-time stamp before a log message; the overload without a time uses the current one.
 */
#include "run/log_line.hpp"

#include "jobs/local_time.hpp"

namespace tavno {

std::string format_log_line(std::string_view message, std::time_t when) {
    return local_time_text(when, "[%H:%M:%S] ") + std::string(message);
}

std::string format_log_line(std::string_view message) {
    return format_log_line(message, std::time(nullptr));
}

}  // namespace tavno
