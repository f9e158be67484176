#pragma once
// The results of rows on their way from the worker to the job list. A run's result is tied to the
// row the run was started for, so it lands there even when rows were added, deleted or moved
// meanwhile. A row that can no longer take its result (deleted, or its serial changed after the
// run took it) does not get it: the result goes to the log with the run's serial.

#include <functional>
#include <optional>
#include <string>

#include "jobs/job_list.hpp"
#include "jobs/row_result.hpp"
#include "run/blocking_queue.hpp"

namespace tavno {

class JobResultQueue {
  public:
    using Log = std::function<void(const std::string&)>;

    // Any thread. The result of the row a run took with this serial.
    void put(JobList::RowId row, const std::string& serial, const RowResult& result);

    // The positions of the first and the last row that apply_to changed.
    struct ChangedRows {
        size_t first = 0;
        size_t last = 0;
    };

    // GUI thread. Gives every result taken to its row; a result its row cannot take goes to log
    // instead. Returns the rows that changed, if any; the rows between them did not necessarily.
    std::optional<ChangedRows> apply_to(JobList& jobs, const Log& log);

  private:
    struct Result {
        JobList::RowId row = 0;
        std::string serial;
        RowResult result;
    };

    BlockingQueue<Result> results_;
};

}  // namespace tavno
