#pragma once
// Streaming reader of the active sheet of an .xlsx or .xlsm workbook: the sheet is parsed as
// it is inflated, so a sheet of any length costs the memory of one row.

#include <cstdint>
#include <functional>
#include <string>

#include "importers/sheet_row.hpp"

namespace tavno {

// About twenty-five times what a 100,000-row meter sheet takes, and far below what would hurt.
inline constexpr std::uint64_t kMaxWorkbookPartBytes = std::uint64_t{256} << 20;

// The rows of the largest sheet the format allows.
inline constexpr long kMaxSheetRows = 1048576;

// The row is valid only during the call.
using SheetRowHandler = std::function<void(const SheetRow& row)>;

// Hands on_row every row of the sheet that the workbook records as active, from row 1 to the
// last, the rows that the file leaves out as empty ones. Formula cells give their stored
// result or nothing. Throws WorkbookError for a file that is not a readable workbook, and for
// one that breaks the format's limits: rows out of order or past the last row, a row with more
// cells than there are columns, a cell text longer than a cell may hold. An exception thrown by
// on_row ends the reading and passes through unchanged.
void read_active_sheet_rows(const std::string& path, const SheetRowHandler& on_row,
                            std::uint64_t max_part_bytes = kMaxWorkbookPartBytes);

}  // namespace tavno
