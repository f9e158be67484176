#include "run/failed_rows.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "jobs/value_rules.hpp"
#include "storage/run_journal.hpp"

namespace tavno {

namespace {

// The row's result as written, without the white space it starts with; read in place, as the
// window asks after every change of a list of any length. A result that is not text is none: it
// never starts with a word.
std::string_view result_of(const JobRecord& job) {
    if (!job.is_object()) return {};
    const auto found = job.find("result_msg");
    if (found == job.end() || !found->is_string()) return {};
    std::string_view result = found->get_ref<const std::string&>();
    while (const std::size_t n = white_space_prefix_size(result)) result.remove_prefix(n);
    return result;
}

bool runs_again(const JobRecord& job) {
    const std::string_view result = result_of(job);
    return result.starts_with("실패") || result.starts_with("확인 필요");
}

}  // namespace

std::vector<std::size_t> rows_to_run_again(const std::vector<JobRecord>& jobs) {
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < jobs.size(); ++i)
        if (runs_again(jobs[i])) rows.push_back(i);
    return rows;
}

bool any_row_to_run_again(const std::vector<JobRecord>& jobs) {
    return std::any_of(jobs.begin(), jobs.end(), runs_again);
}

std::size_t interrupted_rows(const std::vector<JobRecord>& jobs) {
    std::size_t count = 0;
    for (const JobRecord& job : jobs)
        if (trimmed(result_of(job)) == storage::kInterruptedRowResult) ++count;
    return count;
}

}  // namespace tavno
