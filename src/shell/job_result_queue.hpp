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
    // Normalizes a row where it stands.
    using Normalize = std::function<void(JobRecord&)>;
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

    // The positions of the first and the last row that apply_to changed.
    struct ChangedRows {
        size_t first = 0;
        size_t last = 0;
    };

    // GUI thread. Writes the text of every result taken into its row's result_msg, the row
    // normalized first; a result its row cannot take goes to log instead. Returns the rows that
    // changed, if any; the rows between them did not necessarily.
    std::optional<ChangedRows> apply_to(JobList& jobs, const Normalize& normalize, const Log& log);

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
    // Kept as results come, so the pump reads the counts without going over every row.
    Tally tally_;
};

}  // namespace tavno
