#include "run/failed_rows.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "jobs/row_result.hpp"
#include "jobs/value_rules.hpp"
#include "portal/row_results.hpp"
#include "storage/run_journal.hpp"

namespace tavno {

namespace {

// The run's result in the row, read in place, as the window asks after every change of a list of
// any length. A result that is not text is none: it never starts with a word.
std::string_view result_of(const JobRecord& job) {
    if (!job.is_object()) return {};
    const auto found = job.find("result_msg");
    if (found == job.end() || !found->is_string()) return {};
    return run_result(found->get_ref<const std::string&>());
}

// A call the portal answered the completion of is never taken again by a run: only the
// technician, on the portal, can tell whether it was closed.
bool portal_answered(const JobRecord& job) { return trimmed(result_of(job)) == kStillListedResult; }

bool runs_again(const JobRecord& job) {
    const std::string_view result = result_of(job);
    return (result.starts_with("실패") || result.starts_with("확인 필요")) && !portal_answered(job);
}

bool interrupted(const JobRecord& job) {
    const std::string result = trimmed(result_of(job));
    return result == storage::kInterruptedRowResult || result == kCompletionPressedResult;
}

bool continues(const JobRecord& job) { return result_of(job).empty() || interrupted(job); }

bool without_result(const JobRecord& job) { return result_of(job).empty(); }

std::vector<std::size_t> rows_where(const std::vector<JobRecord>& jobs,
                                    bool (*taken)(const JobRecord&)) {
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < jobs.size(); ++i)
        if (taken(jobs[i])) rows.push_back(i);
    return rows;
}

}  // namespace

std::vector<std::size_t> rows_to_run_again(const std::vector<JobRecord>& jobs) {
    return rows_where(jobs, runs_again);
}

bool any_row_to_run_again(const std::vector<JobRecord>& jobs) {
    return std::any_of(jobs.begin(), jobs.end(), runs_again);
}

std::size_t interrupted_rows(const std::vector<JobRecord>& jobs) {
    std::size_t count = 0;
    for (const JobRecord& job : jobs)
        if (interrupted(job)) ++count;
    return count;
}

std::vector<std::size_t> rows_to_continue(const std::vector<JobRecord>& jobs) {
    return rows_where(jobs, continues);
}

bool any_row_to_continue(const std::vector<JobRecord>& jobs) {
    return std::any_of(jobs.begin(), jobs.end(), continues);
}

std::vector<std::size_t> rows_to_pre_check(const std::vector<JobRecord>& jobs) {
    return rows_where(jobs, without_result);
}

EarlierResults earlier_results(const std::vector<JobRecord>& jobs) {
    EarlierResults counted;
    for (const JobRecord& job : jobs) {
        const std::string_view result = result_of(job);
        if (result.empty()) continue;
        ++counted.rows;
        if (result.starts_with("성공")) ++counted.succeeded;
    }
    return counted;
}

std::size_t rows_left_out_as_answered(const std::vector<JobRecord>& jobs) {
    return static_cast<std::size_t>(std::count_if(jobs.begin(), jobs.end(), portal_answered));
}

}  // namespace tavno
