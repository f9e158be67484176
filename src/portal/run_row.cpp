/*
 * Turns table positions into rows that hold their job record and earlier result by value, so later
 * changes to the table do not reach them. Both builders share one maker and differ in the log
 * prefix and the `worked` flag.
 */
#include "portal/run_row.hpp"

namespace tavno {

namespace {

RunRow run_row_at(const JobList& table, std::size_t position, std::size_t index,
                  std::string log_prefix) {
    const JobRecord& job = table[position];
    return {table.id_at(position), index, position, std::move(log_prefix), serial_of(job), job,
            table.result(position)};
}

}  // namespace

std::vector<RunRow> run_rows_of(const JobList& table, const std::vector<std::size_t>& positions) {
    std::vector<RunRow> rows;
    // The size is read before the push: positions {4, 7} get indexes 0 and 1 and prefixes "[1] "
    // and "[2] ".
    for (const std::size_t position : positions)
        rows.push_back(
            run_row_at(table, position, rows.size(), "[" + std::to_string(rows.size() + 1) + "] "));
    return rows;
}

std::vector<RunRow> rows_to_settle_of(const JobList& table,
                                      const std::vector<std::size_t>& positions) {
    std::vector<RunRow> rows;
    for (const std::size_t position : positions) {
        // This prefix names the table row instead, counted from 1: position 4 gives "[표 5행] ".
        rows.push_back(run_row_at(table, position, rows.size(),
                                  "[표 " + std::to_string(position + 1) + "행] "));
        rows.back().worked = false;
    }
    return rows;
}

}  // namespace tavno
