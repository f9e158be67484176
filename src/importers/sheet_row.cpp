/*
 * Keeps a row's cells in a vector ordered by column, so a lookup is a binary search and the last
 * element gives the row's width. Cells are appended as they arrive and finish() restores strict
 * column order, which cell(), size() and values() rely on. Shared strings stay indexes until
 * value_of() looks them up.
 */
#include "sheet_row.hpp"

#include <algorithm>
#include <string>

#include "importers/shared_strings.hpp"
#include "importers/workbook_error.hpp"

namespace tavno {

CellValue SheetRow::cell(std::size_t column) const {
    const auto found =
        std::lower_bound(cells_.begin(), cells_.end(), column,
                         [](const Cell& cell, std::size_t wanted) { return cell.column < wanted; });
    if (found == cells_.end() || found->column != column) return {};
    return value_of(*found);
}

std::vector<CellValue> SheetRow::values() const {
    std::vector<CellValue> values(size());
    for (const Cell& cell : cells_) values[cell.column] = value_of(cell);
    return values;
}

void SheetRow::add(std::size_t column, CellValue value) {
    append({column, std::move(value), kNotShared});
}

void SheetRow::add_shared(std::size_t column, std::size_t shared_index) {
    append({column, {}, shared_index});
}

void SheetRow::append(Cell cell) {
    // Duplicates count towards the limit too, since finish() merges them only later.
    if (cells_.size() == kMaxSheetColumns)
        throw WorkbookError("시트의 한 행에 셀이 16,384개를 넘습니다.");
    cells_.push_back(std::move(cell));
}

void SheetRow::finish() {
    // Producers write cells left to right; sorting is for the files that do not.
    const auto out_of_order =
        std::adjacent_find(cells_.begin(), cells_.end(),
                           [](const Cell& a, const Cell& b) { return a.column >= b.column; });
    // The >= test also catches equal neighbours, so returning here means the columns strictly
    // increase.
    if (out_of_order == cells_.end()) return;
    // Stability keeps equal columns in the order they were added: 3, 1, 3 becomes 1, 3, 3 with the
    // later 3 last, so it replaces the earlier one below.
    std::stable_sort(cells_.begin(), cells_.end(),
                     [](const Cell& a, const Cell& b) { return a.column < b.column; });
    // Of cells sharing a column the last one written wins, as it would when filling a grid.
    std::vector<Cell> kept;
    kept.reserve(cells_.size());
    for (Cell& cell : cells_) {
        if (!kept.empty() && kept.back().column == cell.column)
            kept.back() = std::move(cell);
        else
            kept.push_back(std::move(cell));
    }
    cells_ = std::move(kept);
}

CellValue SheetRow::value_of(const Cell& cell) const {
    if (cell.shared_index == kNotShared) return cell.value;
    return std::string(shared_strings_.at(cell.shared_index));
}

}  // namespace tavno
