/*
 * Breaks a time into local calendar fields with each platform's reentrant call, then formats them.
 */
#include "jobs/local_time.hpp"

namespace tavno {

std::tm local_time(std::time_t time) {
    std::tm local{};
#if defined(_WIN32)
    localtime_s(&local, &time);
#else
    localtime_r(&time, &local);
#endif
    return local;
}

std::string local_time_text(std::time_t time, const char* format) {
    const std::tm local = local_time(time);
    char text[64];
    const std::size_t length = std::strftime(text, sizeof text, format, &local);
    // strftime returns 0 when the text does not fit, which gives an empty string here.
    return {text, length};
}

}  // namespace tavno
