#pragma once
// The rows a run of the failed rows takes again: those whose result starts with "실패" or
// "확인 필요", except a call whose completion the portal answered ("확인 필요: 완료 후에도 목록에
// 남아 있음"). A success that asks for a check starts with "성공": its call was completed and is
// never taken again. A pre-check's result ("점검: …") counts as none.

#include <cstddef>
#include <vector>

#include "jobs/job_record.hpp"

namespace tavno {

std::vector<std::size_t> rows_to_run_again(const std::vector<JobRecord>& jobs);
bool any_row_to_run_again(const std::vector<JobRecord>& jobs);
// Of those, the rows a crash cut short or that were cut after their completion was pressed: they
// may have been completed already.
std::size_t interrupted_rows(const std::vector<JobRecord>& jobs);
// The rows "이어서 실행" takes: those without a result, and those a run was cut in.
std::vector<std::size_t> rows_to_continue(const std::vector<JobRecord>& jobs);
bool any_row_to_continue(const std::vector<JobRecord>& jobs);
// The rows "사전 점검" takes: those without a run's result, an earlier pre-check's aside. A run's
// result stays as it is: a completed call's "성공" would otherwise turn into "not on the list", and
// the row into one to run again.
std::vector<std::size_t> rows_to_pre_check(const std::vector<JobRecord>& jobs);

// How many rows hold a result of an earlier run, and how many of those a success.
struct EarlierResults {
    std::size_t rows = 0;
    std::size_t succeeded = 0;
};
EarlierResults earlier_results(const std::vector<JobRecord>& jobs);

// The rows whose completion the portal answered though their call stayed on the list: left out
// of every run again.
std::size_t rows_left_out_as_answered(const std::vector<JobRecord>& jobs);

}  // namespace tavno
