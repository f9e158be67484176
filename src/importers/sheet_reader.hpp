#pragma once
// Streaming reader of the active sheet of an .xlsx or .xlsm workbook: the sheet is parsed as
// it is inflated, so a sheet of any length costs the memory of one row.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "importers/sheet_row.hpp"

namespace tavno {

// About twenty-five times what a 100,000-row meter sheet takes, and far below what would hurt.
inline constexpr std::uint64_t kMaxWorkbookPartBytes = std::uint64_t{256} << 20;

// The rows of the largest sheet the format allows.
inline constexpr long kMaxSheetRows = 1048576;
// Ten for each of the 100,000 rows an import may bring in; meter sheets have three to ten
// columns. Every cell costs parsing time however small it is, and a compressed sheet of millions
// of empty cells would otherwise keep the window busy for half a minute.
inline constexpr std::size_t kMaxSheetCells = 1'000'000;

// The row is valid only during the call.
using SheetRowHandler = std::function<void(const SheetRow& row)>;

// Hands on_row every row of the sheet that the workbook records as active, from row 1 to the
// last, the rows that the file leaves out as empty ones. Formula cells give their stored
// result or nothing. Throws WorkbookError for a file that is not a readable workbook, and for
// one that breaks the format's limits or ours: rows out of order or past the last row, a row
// with more cells than there are columns, more than kMaxSheetCells cells, a cell text longer
// than a cell may hold. An exception thrown by
// on_row ends the reading and passes through unchanged.
void read_active_sheet_rows(const std::string& path, const SheetRowHandler& on_row,
                            std::uint64_t max_part_bytes = kMaxWorkbookPartBytes);

}  // namespace tavno
