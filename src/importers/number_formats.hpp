#pragma once
// Which cells hold dates: a date is a number whose cell format shows it as one.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "importers/cell_value.hpp"

namespace tavno {

class ZipPackage;

enum class DateKind { none, date, time, date_time };

// What a number format code shows: the date/time letters of its first section, outside quoted
// text, escapes and bracketed colours or locales.
DateKind date_kind_of_format(std::string_view format_code);

// The kind of date each cell style index shows, read from the styles part (built-in formats
// included); an empty part name gives no dates at all.
std::vector<DateKind> read_style_date_kinds(const ZipPackage& package, const std::string& part);

// The day number of a workbook as a date and time, or nothing when it lies outside the years
// 1900 (1904) to 9999.
std::optional<CellDateTime> date_time_from_day_number(double days, bool date1904, DateKind kind);

}  // namespace tavno
