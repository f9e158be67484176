#pragma once
// The rows of one run, taken in turn on a page already on the call list: each row from the call
// list through the form to the completion with exactly one result, whatever fails inside it, then
// the completed rows looked up on the list once, however the run ends. Made and used only inside
// the session's process_jobs, which holds the session's lock throughout.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "jobs/config_record.hpp"
#include "jobs/row_result.hpp"
#include "jobs/success_words.hpp"
#include "portal/completion_check.hpp"
#include "portal/run_control.hpp"
#include "portal/run_observer.hpp"
#include "portal/run_row.hpp"
#include "portal/step_context.hpp"
#include "portal/step_failure.hpp"

namespace tavno {

class JobRun {
  public:
    JobRun(const Logger& log, const RunControl& control, RunObserver& observer)
        : log_(log), control_(control), observer_(observer) {}

    // `to_settle`: rows an earlier run completed without a look at the list, looked for on it
    // with this run's completed rows.
    RunEnd take_rows(const StepContext& ctx, const ConfigRecord& config,
                     const std::vector<RunRow>& rows, const std::vector<RunRow>& to_settle);
    // Waits before a row that found no portal is tried again; the last one past, the row fails.
    static constexpr std::chrono::seconds kRetryDelays[] = {std::chrono::seconds(10),
                                                            std::chrono::seconds(30)};
    // After this many rows in a row that found no portal, retries included, the portal is down:
    // the run stops rather than spend the same wait on every row left.
    static constexpr int kPortalDownRowsToStop = 3;
    // Says in the log that the run ends here and what it leaves undone.
    RunEnd end_early(RunEnd end, size_t rows_left) const;

  private:
    // A row in hand: what the run took, and what its steps have come to so far.
    struct Row {
        const RunRow& taken;
        std::chrono::steady_clock::time_point started;
        // The page kept when it showed the row's trouble.
        std::optional<std::filesystem::path> evidence;
        // From the completion button's press on, the call may be completed whatever follows.
        bool completion_pressed = false;
        // The steps the portal did not take, once the form is filled.
        std::vector<std::string> unfinished;
    };

    // The end the rows bring on the whole run, if any, with how many rows it leaves undone.
    std::optional<RunEnd> walk_rows(const StepContext& ctx, const std::vector<RunRow>& rows,
                                    size_t& rows_left);
    // The end the row brings on the whole run, if any.
    std::optional<RunEnd> run_row(const StepContext& ctx, const RunRow& taken);
    // The row's one result for the failure that ended its steps.
    void end_row_on(const StepContext& ctx, Row& row, const StepFailure& failure);
    // The end a failed row brings on the run: the failure's own, or a stop once this row makes
    // kPortalDownRowsToStop in a row that found no portal.
    std::optional<RunEnd> run_end_after(const StepFailure& failure);
    // The row's steps, tried again while the portal does not answer.
    void row_attempts(const StepContext& ctx, Row& row);
    // The job itself, step by step; the steps the portal did not take go to the row.
    void row_steps(const StepContext& ctx, Row& row);
    // False when the wait was cut by a stop or a lost browser; throws RunAborted on an abort.
    bool wait_before_retry(const StepContext& ctx, std::chrono::seconds delay) const;
    // Looks the completed rows up on the list when the run's end leaves a browser that can show
    // it, else leaves them to check by hand; the run's end afterwards.
    RunEnd settle_completed_rows(const StepContext& ctx, RunEnd end);
    void keep_evidence(const StepContext& ctx, Row& row);
    RowResult finish(Row& row, RowResult result);
    void fail(const StepContext& ctx, Row& row, RowResult result, bool keep_page = true);
    // The row cut by the window or by a lost browser: failed, or to check once its completion
    // was pressed.
    void cut(const StepContext& ctx, Row& row, const std::string& reason);
    // A row that failed once its completion was out: to check, never to run again unasked.
    void to_check_after_completion(const StepContext& ctx, Row& row, RowResult result);
    // A row taken again whose completion may have gone through, and whose call the list no
    // longer offers: it keeps the mark it came with, never a plain failure to run again.
    void keep_earlier_mark(Row& row);
    void succeed(Row& row);

    const Logger& log_;
    const RunControl& control_;
    RunObserver& observer_;
    // Set by take_rows for the rows it takes.
    std::string call_list_url_;
    const ConfigRecord* config_ = nullptr;
    const std::vector<RunRow>* to_settle_ = nullptr;
    // The technician's own words for a stored save and a done completion.
    SuccessWords success_words_;
    std::vector<CompletedRow> completed_;
    // The last row did not succeed: the next one starts from a fresh load of the list.
    bool restart_from_list_ = false;
    int portal_down_rows_ = 0;
    // Why the rows stopped themselves, for the log's last line; empty for the user's own stop.
    std::string stop_reason_;
};

}  // namespace tavno
