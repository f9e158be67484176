#pragma once
// The results of rows on their way from the worker to the job list. A run's result is tied to the
// row the run was started for, so it lands there even when rows were added, deleted or moved
// meanwhile. A row that can no longer take its result (deleted, or its serial changed after the
// run took it) does not get it: the result goes to the log with the run's serial.

#include <functional>
#include <optional>
#include <string>

#include "jobs/job_list.hpp"
#include "jobs/job_record.hpp"
#include "run/blocking_queue.hpp"

namespace tavno {

class JobResultQueue {
  public:
    // A row as a run took it.
    struct RunRow {
        JobList::RowId id = 0;
        std::string serial;
    };
    // Normalizes a row where it stands.
    using Normalize = std::function<void(JobRecord&)>;
    using Log = std::function<void(const std::string&)>;

    // Any thread. The result of the row a run took.
    void put(const RunRow& row, bool ok, const std::string& message);
    // Any thread. A result for the row at this position of the job list as it stands when the
    // result is applied.
    void put(int row_index, bool ok, const std::string& message);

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
};

}  // namespace tavno
