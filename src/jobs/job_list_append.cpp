/*
 * Picks the loaded rows that can go behind the current list and counts those left out. The current
 * list is only read, so a refusal leaves it as it was.
 */
#include "jobs/job_list_append.hpp"

#include <unordered_set>

#include <nlohmann/json.hpp>

#include "jobs/refusal.hpp"

namespace tavno {

AppendedJobs append_new_serials(const std::vector<JobRecord>& current,
                                std::vector<JobRecord> loaded) {
    AppendedJobs result;
    std::unordered_set<std::string> serials;
    for (const JobRecord& job : current) serials.insert(serial_of(job));
    for (JobRecord& job : loaded) {
        const std::string serial = serial_of(job);
        // An empty serial identifies nothing, so such rows never count as duplicates.
        if (!serial.empty() && serials.contains(serial)) {
            ++result.skipped;
            continue;
        }
        serials.insert(serial);
        result.jobs.push_back(std::move(job));
        ++result.added;
    }
    // Skipped rows don't count towards the limit: 99,990 current rows leave room for 10 more, and
    // an eleventh refuses the whole load.
    if (current.size() + result.jobs.size() > kMaxJobs)
        throw Refusal(Refusal::Kind::error, "불러오기 실패",
                      "목록이 너무 깁니다: 최대 " + std::to_string(kMaxJobs) + "행");
    return result;
}

std::string appended_jobs_log_line(const AppendedJobs& result) {
    return "목록 뒤에 " + std::to_string(result.added) + "행 추가 (이미 있는 시리얼 " +
           std::to_string(result.skipped) + "행 제외)";
}

}  // namespace tavno
