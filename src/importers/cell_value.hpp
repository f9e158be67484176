#pragma once
// One cell of a sheet as stored, and the text the job list takes from it.

#include <string>
#include <variant>

namespace tavno {

// A date, a time of day or both, as the cell's number format shows it.
struct CellDateTime {
    int year = 1900, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;
    bool has_date = true;
    bool has_time = false;
    bool operator==(const CellDateTime&) const = default;
};

// Empty, text, whole number, floating-point number, true/false, or date and time.
using CellValue = std::variant<std::monostate, std::string, long long, double, bool, CellDateTime>;

// "" for an empty cell; whole-valued floats as digits (12045.0 gives 12045) and other numbers in
// their shortest exact form; texts trimmed; TRUE or FALSE; dates as 2024-03-05, times as
// 13:45:00 and both as 2024-03-05 13:45:00.
std::string cell_to_text(const CellValue& value);

}  // namespace tavno
