#include "portal/job_run.hpp"

#include <nlohmann/json.hpp>

#include "jobs/value_rules.hpp"
#include "portal/call_finder.hpp"
#include "portal/completion.hpp"
#include "portal/page_evidence.hpp"
#include "portal/row_results.hpp"
#include "portal/run_interruptions.hpp"
#include "portal/work_form.hpp"

namespace tavno {

namespace {

// The portal took the row, but not everything the row asked for: the first step to look at, and
// how many more the log names.
std::string success_result(const std::vector<std::string>& unfinished) {
    if (unfinished.empty()) return "성공";
    std::string result = "성공 (확인 필요: " + unfinished.front();
    if (unfinished.size() > 1) result += " 외 " + std::to_string(unfinished.size() - 1) + "건";
    return result + ")";
}

}  // namespace

RunEnd JobRun::take_rows(const StepContext& ctx, const ConfigRecord& config,
                         const std::vector<JobRecord>& jobs) {
    for (size_t i = 0; i < jobs.size(); ++i) {
        if (ctx.abort_requested()) return end_early(RunEnd::aborted, jobs.size() - i);
        if (control_.stop_requested()) return end_early(RunEnd::stopped, jobs.size() - i);
        // Gone between rows: no row is failed for it, and the rest keep no result.
        if (ctx.browser_lost()) return end_early(RunEnd::browser_closed, jobs.size() - i);
        if (const auto end = run_row(ctx, static_cast<int>(i), jobs[i]))
            return end_early(*end, jobs.size() - i - 1);
    }
    try {
        check_completed_rows(ctx, config, completed_, observer_);
    } catch (const SessionExpired&) {
        return end_early(RunEnd::session_expired, 0);
    } catch (const RunAborted&) {
        return end_early(RunEnd::aborted, 0);
    }
    log_("전체 작업 처리 완료");
    return RunEnd::finished;
}

RunEnd JobRun::end_early(RunEnd end, size_t rows_left) const {
    std::string why;
    if (end == RunEnd::aborted) why = "(" + std::string(RunAborted().what()) + ")";
    if (end == RunEnd::session_expired) why = "(" + std::string(SessionExpired().what()) + ")";
    if (end == RunEnd::browser_closed) why = "(" + std::string(kBrowserClosedEnd) + ")";
    log_("작업 중지" + why + ": 남은 " + std::to_string(rows_left) + "건은 실행하지 않음");
    return end;
}

std::optional<RunEnd> JobRun::run_row(const StepContext& ctx, int row_index,
                                      const JobRecord& row_in) {
    const auto started = std::chrono::steady_clock::now();
    const std::string idx = "[" + std::to_string(row_index + 1) + "] ";
    const JobRecord job = normalize_job(row_in);
    const std::string serial = trimmed(value_text(job["serial_no"]));
    // Outside the row's own failure handling: an observer that cannot keep the record ends the
    // run rather than fail a row the portal may have taken.
    observer_.row_started(row_index, serial);
    Row row{row_index, idx, started, {row_index, false, serial, {}, {}, 0, std::nullopt}};
    if (serial.empty()) {
        log_(idx + "시리얼번호 없음 - 건너뜀");
        finish(row, false, "실패: 시리얼 없음");
        return std::nullopt;
    }
    std::vector<std::string> unfinished;
    try {
        unfinished = row_steps(ctx, job, row);
    } catch (const SessionExpired& e) {
        fail(ctx, row, e.what(), true);
        return RunEnd::session_expired;
    } catch (const std::exception& e) {
        // Whatever failed once the window asked to end the run (a browser it ended, most
        // likely), the row ended because the user stopped it.
        if (ctx.abort_requested()) {
            cut(ctx, row, RunAborted().what());
            return RunEnd::aborted;
        }
        // Whatever a step said then (a card not found, most likely), the page had gone with the
        // browser: the row names that, and no later row tries.
        if (ctx.browser_lost()) {
            cut(ctx, row, kBrowserClosedRow);
            return RunEnd::browser_closed;
        }
        fail(ctx, row, e.what(), true);
        return std::nullopt;
    }
    succeed(row, unfinished);
    return std::nullopt;
}

std::vector<std::string> JobRun::row_steps(const StepContext& ctx, const JobRecord& job, Row& row) {
    const std::string& serial = row.outcome.serial;
    log_(row.idx + "작업 시작: " + serial);
    open_job_by_serial(ctx, serial);
    ctx.step_boundary();
    std::vector<std::string> unfinished = fill_work_form(ctx, job);
    // Kept now, while the page still shows the form with what did not take; after the
    // completion the portal is back on the list.
    if (!unfinished.empty())
        row.outcome.evidence = keep_page_evidence(ctx, observer_, row.index, serial, row.idx);
    ctx.step_boundary();
    row.completion_pressed = true;
    click_complete_button_and_confirm(ctx);
    log_(row.idx + "완료 버튼 클릭/알림 확인 완료");
    return unfinished;
}

void JobRun::finish(Row& row, bool ok, const std::string& result) {
    row.outcome.ok = ok;
    row.outcome.result = result;
    row.outcome.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - row.started).count();
    observer_.row_finished(row.outcome);
}

// The page is kept only where it shows this row's trouble: not for a row without a serial, nor
// once the user asked the run to end at once.
void JobRun::fail(const StepContext& ctx, Row& row, const std::string& reason, bool keep_page) {
    std::string line = row.idx + "실패: " + reason;
    if (keep_page)
        row.outcome.evidence =
            keep_page_evidence(ctx, observer_, row.index, row.outcome.serial, row.idx);
    if (row.outcome.evidence) line += " (화면: " + row.outcome.evidence->filename().string() + ")";
    log_(line);
    finish(row, false, "실패: " + reason);
}

void JobRun::cut(const StepContext& ctx, Row& row, const std::string& reason) {
    if (!row.completion_pressed) return fail(ctx, row, reason, false);
    log_(row.idx + kCompletionPressedResult + " (" + reason + ")");
    finish(row, false, kCompletionPressedResult);
}

void JobRun::succeed(Row& row, const std::vector<std::string>& unfinished) {
    for (size_t i = 0; i < unfinished.size(); ++i) {
        std::string line = row.idx + "확인 필요: " + unfinished[i];
        if (i == 0 && row.outcome.evidence)
            line += " (화면: " + row.outcome.evidence->filename().string() + ")";
        log_(line);
    }
    completed_.push_back({row.index, row.outcome.serial, !unfinished.empty()});
    row.outcome.warnings = unfinished;
    finish(row, true, success_result(unfinished));
}

}  // namespace tavno
