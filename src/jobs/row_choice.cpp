/*
 * Picks or counts rows by putting each row's result to one yes-or-no test, most of them defined
 * with the result itself. The positions returned count from zero and ascend. Where a command has
 * both a list of rows and a quick "any" question, both use the same test, so that the two agree.
 */
#include "jobs/row_choice.hpp"

#include <algorithm>

namespace tavno {

namespace {

// A failed row is not continued: it has a run's result, and nothing suggests that it was
// completed.
bool continues(const RowResult& result) {
    return !is_run_result(result) || may_be_completed(result);
}

bool without_run_result(const RowResult& result) { return !is_run_result(result); }

std::vector<std::size_t> rows_where(const std::vector<RowResult>& results,
                                    bool (*taken)(const RowResult&)) {
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < results.size(); ++i)
        if (taken(results[i])) rows.push_back(i);
    return rows;
}

std::size_t count_where(const std::vector<RowResult>& results, bool (*counted)(const RowResult&)) {
    return static_cast<std::size_t>(std::count_if(results.begin(), results.end(), counted));
}

}  // namespace

std::vector<std::size_t> rows_to_run_again(const std::vector<RowResult>& results) {
    return rows_where(results, runs_again);
}

bool any_row_to_run_again(const std::vector<RowResult>& results) {
    return std::any_of(results.begin(), results.end(), runs_again);
}

// Each row counted here also passes runs_again, since both causes behind may_be_completed differ
// from still_listed; the count is therefore never larger than the list from rows_to_run_again.
std::size_t interrupted_rows(const std::vector<RowResult>& results) {
    return count_where(results, may_be_completed);
}

std::vector<std::size_t> rows_perhaps_completed(const std::vector<RowResult>& results) {
    return rows_where(results, held_from_fresh_start);
}

std::vector<std::size_t> rows_to_continue(const std::vector<RowResult>& results) {
    return rows_where(results, continues);
}

bool any_row_to_continue(const std::vector<RowResult>& results) {
    return std::any_of(results.begin(), results.end(), continues);
}

std::vector<std::size_t> rows_to_pre_check(const std::vector<RowResult>& results) {
    return rows_where(results, without_run_result);
}

// Each completed row is also a run's result, so the second count cannot exceed the first.
EarlierResults earlier_results(const std::vector<RowResult>& results) {
    return {count_where(results, is_run_result), count_where(results, was_completed)};
}

std::size_t rows_left_out_as_answered(const std::vector<RowResult>& results) {
    return count_where(results, answered_yet_listed);
}

// With rows 1 and 4 awaiting the list and `taken` holding 4, only row 1 is returned.
std::vector<std::size_t> rows_to_settle(const std::vector<RowResult>& results,
                                        const std::vector<std::size_t>& taken) {
    std::vector<std::size_t> rows;
    for (const std::size_t row : rows_where(results, awaits_list))
        if (std::find(taken.begin(), taken.end(), row) == taken.end()) rows.push_back(row);
    return rows;
}

}  // namespace tavno
