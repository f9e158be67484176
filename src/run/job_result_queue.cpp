/*
 * Carries row results from the thread that produces them to the job list: put queues each with its
 * row id and serial, and apply_to later drains the queue and writes each result wherever its row
 * now stands.
 */
#include "run/job_result_queue.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace tavno {

void JobResultQueue::put(JobList::RowId row, const std::string& serial, const RowResult& result) {
    results_.put(Result{row, serial, result});
}

std::optional<JobResultQueue::ChangedRows> JobResultQueue::apply_to(JobList& jobs, const Log& log) {
    std::optional<ChangedRows> changed;
    while (auto taken = results_.try_take()) {
        const auto not_written = [&](const char* why) {
            log("시리얼 " + taken->serial + " 결과: " + result_words(taken->result) + " (" + why +
                ")");
        };
        const std::optional<size_t> position = jobs.position_of(taken->row);
        if (!position) {
            not_written("실행 중 행이 삭제되어 표에 쓰지 않음");
            continue;
        }
        if (serial_of(jobs[*position]) != taken->serial) {
            not_written("실행 중 행의 시리얼이 바뀌어 표에 쓰지 않음");
            continue;
        }
        jobs.set_result(*position, std::move(taken->result));
        // The first row written seeds both ends, so min and max have a position to compare with:
        // writes at 5, 2 and 7 return first 2 and last 7.
        if (!changed) changed = ChangedRows{*position, *position};
        changed->first = std::min(changed->first, *position);
        changed->last = std::max(changed->last, *position);
    }
    return changed;
}

}  // namespace tavno
