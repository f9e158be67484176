#pragma once
// The results a run reports, on their way from the worker to the job list. A result is tied to
// the row the run was started for, so it lands there even when rows were added, deleted or
// moved meanwhile; the result of a row deleted meanwhile is dropped.

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "jobs/job_record.hpp"
#include "shell/blocking_queue.hpp"
#include "shell/job_list.hpp"

namespace tavno {

class JobResultQueue {
  public:
    // Any thread. The row index counts in the list handed to the run going on; with no run
    // going on, in the job list as it stands when the result is applied.
    void put(int row_index, bool ok, const std::string& message);

    // The rows handed to the run that starts now, in the order the run counts them.
    void begin_run(std::vector<JobList::RowId> rows);
    void end_run();

    // GUI thread. Writes the text of every result taken into its row's result_msg, the row
    // normalized first. Returns whether any row changed.
    bool apply_to(JobList& jobs, const std::function<JobRecord(const JobRecord&)>& normalize);

  private:
    struct Result {
        int row_index = 0;
        bool ok = false;
        std::string message;
        std::optional<JobList::RowId> row_id;
    };

    BlockingQueue<Result> results_;
    std::mutex run_mutex_;
    std::vector<JobList::RowId> running_rows_;
};

}  // namespace tavno
