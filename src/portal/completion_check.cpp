#include "portal/completion_check.hpp"

#include <chrono>
#include <set>

#include <nlohmann/json.hpp>

#include "browser/cdp.hpp"
#include "jobs/serial_tokens.hpp"
#include "portal/open_calls.hpp"
#include "portal/row_results.hpp"

namespace tavno {

namespace {

constexpr const char* kStillListedStep = "완료 후에도 목록에 남아 있음";
constexpr const char* kUncheckedStep = "완료 확인 못 함";
constexpr const char* kUnchecked = "성공 (확인 필요: 완료 확인 못 함)";

// The row's first result went out when its completion was acknowledged; this one replaces it. The
// page now shows the whole list, not the row, so none is kept.
void report_checked_row(RunObserver& observer, const CompletedRow& row, bool ok,
                        const std::string& result, const std::string& step) {
    observer.row_finished({row.row_index, ok, row.serial, result, {step}, 0, {}});
}

}  // namespace

void leave_completed_rows_unchecked(const StepContext& ctx,
                                    const std::vector<CompletedRow>& completed,
                                    RunObserver& observer, const std::string& why) {
    if (completed.empty()) return;
    ctx.log(std::string(kUncheckedStep) + ": " + why);
    for (const CompletedRow& row : completed)
        if (!row.flagged) report_checked_row(observer, row, true, kUnchecked, kUncheckedStep);
}

void check_completed_rows(const StepContext& ctx, const ConfigRecord& config,
                          const std::vector<CompletedRow>& completed, RunObserver& observer) {
    if (completed.empty()) return;
    const auto started = std::chrono::steady_clock::now();
    const std::string count = std::to_string(completed.size());
    ctx.log("완료 확인 시작: 완료한 " + count + "건을 목록에서 확인");

    const auto leave_unchecked = [&](const std::string& why) {
        leave_completed_rows_unchecked(ctx, completed, observer, why);
    };
    std::set<std::string> open;
    try {
        open = open_serials_on_list(ctx, config);
    } catch (const SessionExpired& e) {
        leave_unchecked(e.what());
        throw;
    } catch (const std::exception& e) {
        // Once the window asked to end the run, any failure (the browser it ended) is that.
        if (!ctx.abort_requested()) return leave_unchecked(e.what());
        leave_unchecked(RunAborted().what());
        throw RunAborted();
    }

    int still_listed = 0;
    for (const CompletedRow& row : completed) {
        if (!open.contains(ascii_upper(row.serial))) continue;
        ++still_listed;
        ctx.log("[" + std::to_string(row.row_index + 1) + "] " + kStillListedResult + " (" +
                row.serial + ")");
        report_checked_row(observer, row, false, kStillListedResult, kStillListedStep);
    }
    ctx.log("완료 확인 끝: 목록에 남은 " + std::to_string(still_listed) + "건 / " + count + "건 (" +
            seconds_since(started) + "초)");
}

}  // namespace tavno
