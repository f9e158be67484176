#pragma once
// The rows of one run, taken in turn on a page already on the call list: each row through the
// form to the completion with exactly one result, whatever fails inside it, then the completed
// rows looked up on the list once. Made and used only inside the session's process_jobs, which
// holds the session's lock throughout.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "jobs/config_record.hpp"
#include "jobs/job_record.hpp"
#include "portal/completion_check.hpp"
#include "portal/run_control.hpp"
#include "portal/run_observer.hpp"
#include "portal/step_context.hpp"

namespace tavno {

class JobRun {
  public:
    JobRun(const Logger& log, const RunControl& control, RunObserver& observer)
        : log_(log), control_(control), observer_(observer) {}

    RunEnd take_rows(const StepContext& ctx, const ConfigRecord& config,
                     const std::vector<JobRecord>& jobs);
    // Says in the log that the run ends here and what it leaves undone.
    RunEnd end_early(RunEnd end, size_t rows_left) const;

  private:
    struct Row {
        int index;
        // Begins each of the row's log lines.
        std::string idx;
        std::chrono::steady_clock::time_point started;
        RowOutcome outcome;
        // From the completion button's press on, the call may be completed whatever follows.
        bool completion_pressed = false;
    };

    // The end the row brings on the whole run, if any.
    std::optional<RunEnd> run_row(const StepContext& ctx, int row_index, const JobRecord& row);
    std::vector<std::string> row_steps(const StepContext& ctx, const JobRecord& job, Row& row);
    void finish(Row& row, bool ok, const std::string& result);
    void fail(const StepContext& ctx, Row& row, const std::string& reason, bool keep_page);
    // The row cut by the window or by a lost browser: failed, or to check once its completion
    // was pressed.
    void cut(const StepContext& ctx, Row& row, const std::string& reason);
    void succeed(Row& row, const std::vector<std::string>& unfinished);

    const Logger& log_;
    const RunControl& control_;
    RunObserver& observer_;
    std::vector<CompletedRow> completed_;
};

}  // namespace tavno
