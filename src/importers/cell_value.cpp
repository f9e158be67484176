/*
 * Turns a cell's stored value into plain text by visiting the variant, with one overload for each
 * kind of value. Floats and dates go through helpers of their own.
 */
#include "cell_value.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "jobs/value_rules.hpp"

namespace tavno {

namespace {

// Beyond this a double no longer holds every whole number, so its digits would invent precision.
constexpr double kLargestExactWhole = 9007199254740992.0;  // 2^53

std::string number_text(double value) {
    // The range is tested before the cast, since converting a double that long long cannot hold is
    // undefined. Infinities and NaN fail the first test.
    if (std::isfinite(value) && std::trunc(value) == value &&
        std::fabs(value) <= kLargestExactWhole)
        return std::to_string(static_cast<long long>(value));
    char buffer[32];
    // Without a precision this gives the shortest digits that read back as the same double, so 0.1
    // stays 0.1; at most 24 characters are needed.
    auto [end, _] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, end);
}

std::string date_time_text(const CellDateTime& d) {
    char buffer[32];
    if (d.has_date && d.has_time)
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month,
                      d.day, d.hour, d.minute, d.second);
    else if (d.has_date)
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", d.year, d.month, d.day);
    else
        std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", d.hour, d.minute, d.second);
    return buffer;
}

// The overloads match the alternatives exactly, so a bool is not converted and printed as a
// number.
struct TextOf {
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(const std::string& text) const { return trimmed(text); }
    std::string operator()(long long number) const { return std::to_string(number); }
    std::string operator()(double number) const { return number_text(number); }
    std::string operator()(bool flag) const { return flag ? "TRUE" : "FALSE"; }
    std::string operator()(const CellDateTime& date_time) const {
        return date_time_text(date_time);
    }
};

}  // namespace

std::string cell_to_text(const CellValue& value) { return std::visit(TextOf{}, value); }

}  // namespace tavno
