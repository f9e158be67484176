#pragma once
// The rows a run of the failed rows takes again: those whose result starts with "실패" or
// "확인 필요". A success that asks for a check starts with "성공": its call was completed and is
// never taken again.

#include <cstddef>
#include <vector>

#include "jobs/job_record.hpp"

namespace tavno {

std::vector<std::size_t> rows_to_run_again(const std::vector<JobRecord>& jobs);
bool any_row_to_run_again(const std::vector<JobRecord>& jobs);
// Of those, the rows a crash cut short: they may have been completed already.
std::size_t interrupted_rows(const std::vector<JobRecord>& jobs);

}  // namespace tavno
