#pragma once
// Finding the serial and meter columns of a meter sheet by their headers, which users write
// in Korean or English, with or without spaces, underscores and hyphens.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "importers/cell_value.hpp"

namespace tavno {

// Trimmed, lower-cased, without white space, underscores and hyphens: "Serial No." gives
// "serialno." and "흑백 미터" gives "흑백미터". Zero and FALSE give the empty text.
std::string normalize_excel_header(const CellValue& value);

struct ExcelColumns {
    size_t serial_no;
    size_t c_meter;
    size_t b_meter;
};

// The leftmost column of each member's aliases, or nothing when any of the three is missing.
std::optional<ExcelColumns> resolve_excel_columns(const std::vector<CellValue>& header_row);
// The same for a header row of the given width whose cells are asked for one at a time, so
// that a row of long texts is never held whole.
std::optional<ExcelColumns> resolve_excel_columns(
    std::size_t width, const std::function<CellValue(std::size_t column)>& header_cell);

}  // namespace tavno
