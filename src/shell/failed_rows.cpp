#include "shell/failed_rows.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "jobs/value_rules.hpp"
#include "storage/run_journal.hpp"

namespace tavno {

namespace {

std::string result_of(const JobRecord& job) {
    if (!job.is_object() || !job.contains("result_msg")) return {};
    return trimmed(value_text(job["result_msg"]));
}

// Read in place, without a copy: the window asks after every change of a list of any length. A
// result that is not text never starts with a word.
bool runs_again(const JobRecord& job) {
    if (!job.is_object()) return false;
    const auto found = job.find("result_msg");
    if (found == job.end() || !found->is_string()) return false;
    std::string_view result = found->get_ref<const std::string&>();
    while (const std::size_t n = white_space_prefix_size(result)) result.remove_prefix(n);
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
        if (result_of(job) == storage::kInterruptedRowResult) ++count;
    return count;
}

}  // namespace tavno
