#pragma once
// Which rows each command takes, read from the rows' results by kind (in table order, as the job
// list keeps them): the failed rows again, the rows to go on with, the rows to pre-check, and what
// a fresh start would clear.

#include <cstddef>
#include <vector>

#include "jobs/row_result.hpp"

namespace tavno {

// The rows a run of the failed rows takes again: failed, or to check for any cause but a call
// whose completion the portal answered. A completed row, one to check included, is never taken.
std::vector<std::size_t> rows_to_run_again(const std::vector<RowResult>& results);
bool any_row_to_run_again(const std::vector<RowResult>& results);
// Of those, the rows that may have been completed already: cut after their completion was pressed,
// or in hand when a run ended without a word.
std::size_t interrupted_rows(const std::vector<RowResult>& results);
// The rows whose completion may have gone through (to check, for any cause): a fresh start leaves
// them out unless the user takes them.
std::vector<std::size_t> rows_perhaps_completed(const std::vector<RowResult>& results);
// The rows "이어서 실행" takes: those without a run's result (none, or a pre-check's), and those
// a run may have completed: cut or unanswered once their completion was pressed, or in hand when
// a run ended without a word.
std::vector<std::size_t> rows_to_continue(const std::vector<RowResult>& results);
bool any_row_to_continue(const std::vector<RowResult>& results);
// The rows "사전 점검" takes: those without a run's result, an earlier pre-check's aside. A run's
// result stays as it is: a completed call's "성공" would otherwise turn into "not on the list", and
// the row into one to run again.
std::vector<std::size_t> rows_to_pre_check(const std::vector<RowResult>& results);

// How many rows hold a result of an earlier run, and how many of those a success.
struct EarlierResults {
    std::size_t rows = 0;
    std::size_t succeeded = 0;
};
EarlierResults earlier_results(const std::vector<RowResult>& results);

// The rows whose completion the portal answered though their call stayed on the list: left out
// of every run again.
std::size_t rows_left_out_as_answered(const std::vector<RowResult>& results);

// The rows a run or pre-check taking `taken` (in table order) settles by its look at the list:
// successes whose completion no run looked up.
std::vector<std::size_t> rows_to_settle(const std::vector<RowResult>& results,
                                        const std::vector<std::size_t>& taken);

}  // namespace tavno
