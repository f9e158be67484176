/*
 * Looks up one field of /proc/self/status per call, reading the file afresh each time.
 */
#include "peak_memory.hpp"

#include <fstream>
#include <string>

namespace tavno::bench {

namespace {

long status_kib(const std::string& field) {
    std::ifstream status("/proc/self/status");
    // stol skips the blanks after the colon and stops at the unit, so "VmRSS:  1234 kB" gives
    // 1234.
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field + ":")) return std::stol(line.substr(field.size() + 1));
    return 0;
}

}  // namespace

long own_peak_kib() { return status_kib("VmHWM"); }

long own_resident_kib() { return status_kib("VmRSS"); }

long own_anonymous_resident_kib() { return status_kib("RssAnon"); }

}  // namespace tavno::bench
