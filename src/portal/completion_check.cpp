#include "portal/completion_check.hpp"

#include <chrono>
#include <set>

#include <nlohmann/json.hpp>

#include "browser/cdp.hpp"
#include "jobs/serial_tokens.hpp"
#include "portal/open_calls.hpp"
#include "portal/run_end_of.hpp"

namespace tavno {

void leave_completed_rows_unchecked(const StepContext& ctx,
                                    const std::vector<CompletedRow>& completed,
                                    RunObserver& observer, const std::string& why) {
    if (completed.empty()) return;
    ctx.log(std::string(kCompletionUnchecked) + ": " + why);
    for (const CompletedRow& row : completed)
        if (!row.flagged)
            observer.row_finished(row.id,
                                  RowResult::succeeded({std::string(kCompletionUnchecked)}));
}

void check_completed_rows(const StepContext& ctx, const ConfigRecord& config,
                          const std::vector<CompletedRow>& completed, RunObserver& observer,
                          const std::function<bool()>& stop_requested) {
    if (completed.empty()) return;
    const auto started = std::chrono::steady_clock::now();
    const std::string count = std::to_string(completed.size());
    ctx.log("완료 확인 시작: 완료한 " + count + "건을 목록에서 확인");

    const auto leave_unchecked = [&](const std::string& why) {
        leave_completed_rows_unchecked(ctx, completed, observer, why);
    };
    std::set<std::string> open;
    try {
        open = open_serials_on_list(ctx, config, stop_requested);
    } catch (const ListReadingStopped& e) {
        return leave_unchecked(e.what());
    } catch (const std::exception& e) {
        switch (run_end_of(ctx, e).value_or(RunEnd::finished)) {
            case RunEnd::session_expired:
                leave_unchecked(e.what());
                throw;
            case RunEnd::aborted:
                // Once the window asked to end the run, any failure (the browser it ended) is that.
                leave_unchecked(RunAborted().what());
                throw RunAborted();
            default:
                return leave_unchecked(e.what());
        }
    }

    int still_listed = 0;
    const RowResult listed = RowResult::to_check(CheckCause::still_listed);
    for (const CompletedRow& row : completed) {
        if (!open.contains(ascii_upper(row.serial))) continue;
        ++still_listed;
        ctx.log(row.log_prefix + result_words(listed) + " (" + row.serial + ")");
        observer.row_finished(row.id, listed);
    }
    ctx.log("완료 확인 끝: 목록에 남은 " + std::to_string(still_listed) + "건 / " + count + "건 (" +
            seconds_since(started) + "초)");
}

}  // namespace tavno
