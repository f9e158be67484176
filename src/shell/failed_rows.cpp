#include "shell/failed_rows.hpp"

#include <string>

#include <nlohmann/json.hpp>

#include "jobs/value_rules.hpp"
#include "storage/run_journal.hpp"

namespace tavno {

namespace {

std::string result_of(const JobRecord& job) {
    if (!job.is_object() || !job.contains("result_msg")) return {};
    return trimmed(value_text(job["result_msg"]));
}

}  // namespace

std::vector<std::size_t> rows_to_run_again(const std::vector<JobRecord>& jobs) {
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const std::string result = result_of(jobs[i]);
        if (result.starts_with("실패") || result.starts_with("확인 필요")) rows.push_back(i);
    }
    return rows;
}

std::size_t interrupted_rows(const std::vector<JobRecord>& jobs) {
    std::size_t count = 0;
    for (const JobRecord& job : jobs)
        if (result_of(job) == storage::kInterruptedRowResult) ++count;
    return count;
}

}  // namespace tavno
