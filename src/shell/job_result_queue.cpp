/*
 * Carries results from a run's thread to the job list: put tags each with the row id that
 * begin_run registered and queues it, and apply_to drains the queue into the rows. A run's rows
 * must be registered before its first put, or the result has only its bare index to go by.
 */
#include "shell/job_result_queue.hpp"

#include <nlohmann/json.hpp>

#include "jobs/value_rules.hpp"

namespace tavno {

void JobResultQueue::put(int row_index, bool ok, const std::string& message) {
    std::optional<JobList::RowId> row_id;
    {
        std::lock_guard lock(run_mutex_);
        if (row_index >= 0 && row_index < static_cast<int>(running_rows_.size()))
            row_id = running_rows_[static_cast<size_t>(row_index)];
    }
    // The id is fixed here, so a result still queued when end_run empties the rows keeps its row.
    results_.put(Result{row_index, ok, message, row_id});
}

void JobResultQueue::begin_run(std::vector<JobList::RowId> rows) {
    std::lock_guard lock(run_mutex_);
    running_rows_ = std::move(rows);
}

void JobResultQueue::end_run() { begin_run({}); }

bool JobResultQueue::apply_to(JobList& jobs,
                              const std::function<JobRecord(const JobRecord&)>& normalize) {
    bool changed = false;
    while (auto result = results_.try_take()) {
        std::optional<size_t> position;
        // With a row inserted above index 2 meanwhile, the id leads to position 3.
        if (result->row_id)
            position = jobs.position_of(*result->row_id);
        else if (result->row_index >= 0 && result->row_index < static_cast<int>(jobs.size()))
            position = static_cast<size_t>(result->row_index);
        if (!position) continue;
        JobRecord row = normalize(jobs[*position]);
        std::string text = trimmed(result->message);
        if (result->message.empty()) text = result->ok ? "성공" : "실패";
        row["result_msg"] = text;
        jobs[*position] = std::move(row);
        changed = true;
    }
    return changed;
}

}  // namespace tavno
