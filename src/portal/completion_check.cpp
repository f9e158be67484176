/*
 * Settles completed rows from one reading of the serials still open on the list.
 * check_completed_rows hands that set to settle_by_list, or, when the reading throws, hands the
 * rows to leave_completed_rows_unchecked. Both report a row to the observer only when its held
 * result yields a new one.
 */
#include "portal/completion_check.hpp"

#include <algorithm>
#include <chrono>
#include <set>

#include <nlohmann/json.hpp>

#include "browser/cdp.hpp"
#include "jobs/serial_tokens.hpp"
#include "portal/open_calls.hpp"
#include "portal/step_failure.hpp"

namespace tavno {

void leave_completed_rows_unchecked(const StepContext& ctx,
                                    const std::vector<CompletedRow>& completed,
                                    RunObserver& observer, const std::string& why) {
    if (completed.empty()) return;
    ctx.log(std::string(kCompletionUnchecked) + ": " + why);
    for (const CompletedRow& completed_row : completed)
        if (const std::optional<RowResult> result = unsettled(completed_row.result))
            observer.row_finished(completed_row.row, *result);
}

int settle_by_list(const StepContext& ctx, const std::vector<CompletedRow>& rows,
                   const std::set<std::string>& open, RunObserver& observer) {
    int still_listed = 0;
    for (const auto& [row, result] : rows) {
        // The set must hold its serials in upper case as well: a mismatch in case would make a
        // call still on the list look gone, and so completed.
        const bool listed = open.contains(ascii_upper(row.serial));
        const std::optional<RowResult> settled = settled_by_list(result, listed);
        // A row with nothing to settle is left out of the count too, even when its serial is
        // listed.
        if (!settled) continue;
        still_listed += listed ? 1 : 0;
        ctx.log(row.log_prefix + result_words(*settled) + (listed ? " (" : " (목록에서 사라짐: ") +
                row.serial + ")");
        observer.row_finished(row, *settled);
    }
    return still_listed;
}

std::optional<RunEnd> check_completed_rows(const StepContext& ctx, const ConfigRecord& config,
                                           const std::vector<CompletedRow>& completed,
                                           RunObserver& observer,
                                           const std::function<bool()>& stop_requested) {
    if (completed.empty()) return std::nullopt;
    const auto started = std::chrono::steady_clock::now();
    // Splits the rows for the log: of 5 rows with 3 worked in this run, the line names 3 completed
    // and 2 left over from an earlier run.
    const auto worked = static_cast<std::size_t>(
        std::count_if(completed.begin(), completed.end(),
                      [](const CompletedRow& row) { return row.row.worked; }));
    std::vector<std::string> what;
    if (worked > 0) what.push_back("완료한 " + std::to_string(worked) + "건");
    if (worked < completed.size())
        what.push_back("지난 실행에서 완료 확인 못 한 " +
                       std::to_string(completed.size() - worked) + "건");
    // `what` has at least one entry here: `completed` is not empty, so either some row was worked
    // or some row was not.
    ctx.log("완료 확인 시작: " + what.front() + (what.size() > 1 ? "과 " + what.back() : "") +
            "을 목록에서 확인");

    std::set<std::string> open;
    try {
        // `open` is assigned only when the whole call succeeds. A reading that throws partway
        // settles no row, so calls on pages not yet read are not taken for completed ones.
        open = open_serials_on_list(ctx, config, stop_requested);
    } catch (const std::exception&) {
        const StepFailure failure = step_failure_of(ctx);
        // Comes before the choice of run end, so the rows are reported whether the run goes on to
        // end normally or not.
        leave_completed_rows_unchecked(ctx, completed, observer, failure.words);
        // A stop or a lost browser leaves the rows unchecked and the run's end as it was.
        if (failure.run_end == RunEnd::session_expired || failure.run_end == RunEnd::aborted)
            return failure.run_end;
        return std::nullopt;
    }
    const int still_listed = settle_by_list(ctx, completed, open, observer);
    ctx.log("완료 확인 끝: 목록에 남은 " + std::to_string(still_listed) + "건 / " +
            std::to_string(completed.size()) + "건 (" + seconds_since(started) + "초)");
    return std::nullopt;
}

}  // namespace tavno
