#pragma once
// One row of a sheet as stored: only the cells it holds, by column, with shared strings left as
// references into the table until a cell's text is asked for. A crafted row whose cells all name
// one huge string, or one lone cell in the last column, costs no more than the cells it holds.

#include <cstddef>
#include <vector>

#include "importers/cell_value.hpp"

namespace tavno {

class SharedStrings;

// The columns of the largest sheet the format allows; no row holds more cells than this.
inline constexpr std::size_t kMaxSheetColumns = 16384;

class SheetRow {
  public:
    explicit SheetRow(const SharedStrings& shared_strings) : shared_strings_(shared_strings) {}

    // One past the last column that holds a cell; 0 for an empty row.
    std::size_t size() const { return cells_.empty() ? 0 : cells_.back().column + 1; }
    // The value of a column's cell; an empty value where the row holds none.
    CellValue cell(std::size_t column) const;
    // Every column from the first to the last cell, columns without a cell as empty values.
    std::vector<CellValue> values() const;

    // Building, for the sheet reader: clear, add the cells in any order, then finish. A column
    // added twice keeps its last cell. Throws WorkbookError for more cells than a row can have.
    void clear() { cells_.clear(); }
    void add(std::size_t column, CellValue value);
    void add_shared(std::size_t column, std::size_t shared_index);
    void finish();

  private:
    struct Cell {
        std::size_t column;
        CellValue value;
        std::size_t shared_index;  // kNotShared unless the cell names a shared string
    };
    static constexpr std::size_t kNotShared = static_cast<std::size_t>(-1);

    void append(Cell cell);
    CellValue value_of(const Cell& cell) const;

    const SharedStrings& shared_strings_;
    std::vector<Cell> cells_;
};

}  // namespace tavno
