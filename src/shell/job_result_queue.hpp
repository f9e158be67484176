#pragma once
// The results a run reports, on their way from the worker to the job list. A result is tied to
// the row the run was started for, so it lands there even when rows were added, deleted or
// moved meanwhile. A row that can no longer take its result (deleted, or its serial changed
// after the run took it) does not get it: the result goes to the log with the run's serial.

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
    // A row as the run took it.
    struct RunRow {
        JobList::RowId id = 0;
        std::string serial;
    };
    using Normalize = std::function<JobRecord(const JobRecord&)>;
    using Log = std::function<void(const std::string&)>;

    // Any thread. The row index counts in the list handed to the run going on; with no run
    // going on, in the job list as it stands when the result is applied.
    void put(int row_index, bool ok, const std::string& message);

    // The rows handed to the run that starts now, in the order the run counts them.
    void begin_run(std::vector<RunRow> rows);
    void end_run();
    // How many rows of the run going on, or of the last one, have reported a result.
    int rows_reported() const;
    // Those rows by their latest result: a result starting with "성공" is a success, any other
    // a failure. A row the run reports again (its completion checked) counts once.
    struct Tally {
        int done = 0;
        int succeeded = 0;
        int failed = 0;
    };
    Tally tally() const;

    // GUI thread. Writes the text of every result taken into its row's result_msg, the row
    // normalized first; a result its row cannot take goes to log instead. Returns whether any
    // row changed.
    bool apply_to(JobList& jobs, const Normalize& normalize, const Log& log);

  private:
    struct Result {
        int row_index = 0;
        bool ok = false;
        std::string message;
        std::optional<RunRow> row;
    };

    BlockingQueue<Result> results_;
    mutable std::mutex run_mutex_;
    std::vector<RunRow> running_rows_;
    // Per row of the run: whether its latest result is a success; absent before its first.
    std::vector<std::optional<bool>> succeeded_;
};

}  // namespace tavno
