#include "portal/job_run.hpp"

#include <iterator>
#include <string_view>
#include <thread>
#include <utility>

#include <nlohmann/json.hpp>

#include "jobs/utf8_path.hpp"
#include "jobs/value_rules.hpp"
#include "portal/call_finder.hpp"
#include "portal/call_list_page.hpp"
#include "portal/completion.hpp"
#include "portal/covering_layer.hpp"
#include "portal/page_evidence.hpp"
#include "portal/record_members.hpp"
#include "portal/run_interruptions.hpp"
#include "portal/save_report.hpp"
#include "portal/signature.hpp"
#include "portal/step_failure.hpp"
#include "portal/work_form.hpp"
#include "portal/work_form_arrival.hpp"
#include "portal/work_form_readback.hpp"

namespace tavno {

namespace {

// The words the log gives an early end; none for the user's own stop.
std::string end_reason(RunEnd end) {
    switch (end) {
        case RunEnd::aborted:
            return RunAborted().what();
        case RunEnd::session_expired:
            return SessionExpired().what();
        case RunEnd::browser_closed:
            return kBrowserClosedEnd;
        case RunEnd::finished:
        case RunEnd::stopped:
            break;
    }
    return {};
}

std::string seconds_text(std::chrono::seconds seconds) { return std::to_string(seconds.count()); }

// " (화면: <file>)" after a row's log line when its page was kept; empty when none was.
std::string evidence_aside(const std::optional<std::filesystem::path>& evidence) {
    return evidence ? " (화면: " + utf8_text(evidence->filename()) + ")" : std::string();
}

}  // namespace

RunEnd JobRun::take_rows(const StepContext& ctx, const ConfigRecord& config,
                         const std::vector<RunRow>& rows, const std::vector<RunRow>& to_settle) {
    config_ = &config;
    to_settle_ = &to_settle;
    call_list_url_ = text_member_or_default(config, "call_list_url");
    success_words_ = success_words_of(config);
    size_t rows_left = 0;
    std::optional<RunEnd> early;
    try {
        early = walk_rows(ctx, rows, rows_left);
    } catch (const std::exception&) {
        // A record that cannot be kept ends the run with its error; the rows it completed are
        // still looked up, since the browser can still show the list.
        settle_completed_rows(ctx, RunEnd::stopped);
        throw;
    }
    const RunEnd end = settle_completed_rows(ctx, early.value_or(RunEnd::finished));
    if (end != RunEnd::finished) return end_early(end, rows_left);
    log_("전체 작업 처리 완료");
    return end;
}

std::optional<RunEnd> JobRun::walk_rows(const StepContext& ctx, const std::vector<RunRow>& rows,
                                        size_t& rows_left) {
    for (size_t i = 0; i < rows.size(); ++i) {
        rows_left = rows.size() - i;
        if (ctx.abort_requested()) return RunEnd::aborted;
        if (control_.stop_requested()) return RunEnd::stopped;
        // Gone between rows: no row is failed for it, and the rest keep no result.
        if (ctx.browser_lost()) return RunEnd::browser_closed;
        rows_left = rows.size() - i - 1;
        if (const auto end = run_row(ctx, rows[i])) return end;
    }
    rows_left = 0;
    return std::nullopt;
}

RunEnd JobRun::settle_completed_rows(const StepContext& ctx, RunEnd end) {
    // Rows an earlier run completed without a look at the list are looked for with this run's.
    std::vector<CompletedRow> rows = completed_;
    for (const RunRow& row : *to_settle_) rows.push_back({row, row.earlier});
    // An expired session shows the login form, a closed window leaves no time, a lost browser no
    // page: none of them can show the list.
    if (end != RunEnd::finished && end != RunEnd::stopped) {
        leave_completed_rows_unchecked(ctx, rows, observer_, end_reason(end));
        return end;
    }
    // The stop that ended the rows leaves the check to run; one pressed while it reads ends it.
    const bool stopped_before = control_.stop_requested();
    return check_completed_rows(ctx, *config_, rows, observer_,
                                [&] { return !stopped_before && control_.stop_requested(); })
        .value_or(end);
}

RunEnd JobRun::end_early(RunEnd end, size_t rows_left) const {
    const std::string why = end == RunEnd::stopped ? stop_reason_ : end_reason(end);
    log_("작업 중지" + (why.empty() ? "" : "(" + why + ")") + ": 남은 " +
         std::to_string(rows_left) + "건은 실행하지 않음");
    return end;
}

std::optional<RunEnd> JobRun::run_row(const StepContext& ctx, const RunRow& taken) {
    Row row{taken, std::chrono::steady_clock::now(), {}, false, {}};
    // Outside the row's own failure handling: an observer that cannot keep the record ends the
    // run rather than fail a row the portal may have taken.
    observer_.row_started(taken);
    if (taken.serial.empty()) {
        log_(taken.log_prefix + "시리얼번호 없음 - 건너뜀");
        finish(row, RowResult::failed("시리얼 없음"));
        return std::nullopt;
    }
    try {
        row_attempts(ctx, row);
    } catch (const std::exception&) {
        // Whatever the row left on the page is dropped before the next row.
        restart_from_list_ = true;
        const StepFailure failure = step_failure_of(ctx);
        end_row_on(ctx, row, failure);
        return run_end_after(failure);
    }
    portal_down_rows_ = 0;
    succeed(row);
    return std::nullopt;
}

void JobRun::end_row_on(const StepContext& ctx, Row& row, const StepFailure& failure) {
    if (failure.run_end == RunEnd::aborted) return cut(ctx, row, failure.words);
    // Whatever a step said then (a card not found, most likely), the page had gone with the
    // browser: the row names that, and no later row tries.
    if (failure.run_end == RunEnd::browser_closed) return cut(ctx, row, kBrowserClosedRow);
    switch (failure.kind) {
        case StepFailure::Kind::call_not_listed:
            // Gone from the list may well mean completed by the run that was cut: the mark stays.
            if (may_be_completed(row.taken.earlier)) return keep_earlier_mark(row);
            break;
        case StepFailure::Kind::unplaced_answer: {
            RowResult result = RowResult::unplaced_answer(failure.press, failure.words);
            if (failure.press == AnsweredPress::save) return fail(ctx, row, std::move(result));
            return to_check_after_completion(ctx, row, std::move(result));
        }
        case StepFailure::Kind::press_not_taken:
            return fail(ctx, row, RowResult::failed(failure.words));
        case StepFailure::Kind::step_failed:
        case StepFailure::Kind::portal_unavailable:
            break;
    }
    // The completion went out and the portal did not refuse it: only the list can tell.
    if (row.completion_pressed)
        return to_check_after_completion(
            ctx, row, RowResult::to_check(CheckCause::completion_pressed, failure.words));
    fail(ctx, row, RowResult::failed(failure.words));
}

std::optional<RunEnd> JobRun::run_end_after(const StepFailure& failure) {
    portal_down_rows_ =
        failure.kind == StepFailure::Kind::portal_unavailable ? portal_down_rows_ + 1 : 0;
    if (!failure.run_end && portal_down_rows_ == kPortalDownRowsToStop) {
        stop_reason_ = "포털 응답 없음 " + std::to_string(kPortalDownRowsToStop) + "행 연속";
        return RunEnd::stopped;
    }
    return failure.run_end;
}

void JobRun::row_attempts(const StepContext& ctx, Row& row) {
    StepContext in_row = ctx;
    in_row.log_prefix = row.taken.log_prefix;
    constexpr size_t retries = std::size(kRetryDelays);
    for (size_t retry = 0;; ++retry) {
        try {
            return row_steps(in_row, row);
        } catch (const PortalUnavailable& e) {
            // Thrown only before the row's first save, so the portal holds nothing of it yet.
            if (retry == retries) throw;
            // A page that never came may still be on its way: the next try starts afresh.
            restart_from_list_ = true;
            log_(row.taken.log_prefix + e.what() + ": " + seconds_text(kRetryDelays[retry]) +
                 "초 후 다시 시도 (" + std::to_string(retry + 1) + "/" + std::to_string(retries) +
                 ")");
            if (!wait_before_retry(ctx, kRetryDelays[retry])) throw;
        }
    }
}

bool JobRun::wait_before_retry(const StepContext& ctx, std::chrono::seconds delay) const {
    constexpr auto tick = std::chrono::milliseconds(100);
    const auto until = std::chrono::steady_clock::now() + delay;
    while (std::chrono::steady_clock::now() < until) {
        ctx.step_boundary();
        if (control_.stop_requested() || ctx.browser_lost()) return false;
        std::this_thread::sleep_for(tick);
    }
    return true;
}

void JobRun::row_steps(const StepContext& ctx, Row& row) {
    const std::string& serial = row.taken.serial;
    log_(row.taken.log_prefix + "작업 시작: " + serial);
    if (std::exchange(restart_from_list_, false))
        go_to_call_list(ctx, call_list_url_);
    else
        start_from_call_list(ctx, call_list_url_);
    const StartWorkPress press = open_job_by_serial(ctx, serial);
    close_layer_over(ctx, wait_for_work_form(ctx, press));
    ctx.step_boundary();
    row.unfinished = fill_work_form(ctx, row.taken.job);
    const std::string confirmer = trimmed(value_text(member_or_null(row.taken.job, "confirmer")));
    if (!confirmer.empty()) enter_signature_text(ctx, confirmer);
    ctx.step_boundary();
    read_back_work_form(ctx, row.taken.job, confirmer);
    // A row without a confirmer goes to the completion unsigned and unsaved.
    if (!confirmer.empty()) {
        // Never between a save's click and its dialog: a boundary only before each save.
        for (int round = 1; round <= kReportSaves; ++round) {
            ctx.step_boundary();
            save_report(ctx, round, success_words_);
        }
        log_("고객서명 확인자 입력/저장(" + std::to_string(kReportSaves) + "회): " + confirmer);
    }
    // Kept now, while the page still shows the form with what did not take; after the
    // completion the portal is back on the list.
    if (!row.unfinished.empty()) keep_evidence(ctx, row);
    ctx.step_boundary();
    row.completion_pressed = true;
    click_complete_button_and_confirm(ctx, success_words_);
    log_(row.taken.log_prefix + "완료 버튼 클릭/알림 확인 완료");
}

void JobRun::keep_evidence(const StepContext& ctx, Row& row) {
    row.evidence = keep_page_evidence(ctx, observer_, row.taken);
}

RowResult JobRun::finish(Row& row, RowResult result) {
    result.evidence = row.evidence;
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - row.started).count();
    observer_.row_finished(row.taken, result);
    return result;
}

// The page is kept only where it shows this row's trouble: not for a row without a serial, nor
// once the user asked the run to end at once.
void JobRun::fail(const StepContext& ctx, Row& row, RowResult result, bool keep_page) {
    if (keep_page) keep_evidence(ctx, row);
    log_(row.taken.log_prefix + result_words(result) + evidence_aside(row.evidence));
    finish(row, std::move(result));
}

void JobRun::cut(const StepContext& ctx, Row& row, const std::string& reason) {
    if (!row.completion_pressed) return fail(ctx, row, RowResult::failed(reason), false);
    RowResult result = RowResult::to_check(CheckCause::completion_pressed, "중단됨");
    log_(row.taken.log_prefix + result_words(result) + " (" + reason + ")");
    finish(row, std::move(result));
}

void JobRun::keep_earlier_mark(Row& row) {
    RowResult result = row.taken.earlier;
    result.not_listed = true;
    log_(row.taken.log_prefix + result_words(result));
    finish(row, std::move(result));
}

void JobRun::to_check_after_completion(const StepContext& ctx, Row& row, RowResult result) {
    keep_evidence(ctx, row);
    log_(row.taken.log_prefix + result_words(result) + evidence_aside(row.evidence));
    // The list decides: a call gone from it was completed, with the steps the portal did not take.
    result.unfinished = row.unfinished;
    completed_.push_back({row.taken, finish(row, std::move(result))});
}

void JobRun::succeed(Row& row) {
    const std::vector<std::string>& unfinished = row.unfinished;
    for (size_t i = 0; i < unfinished.size(); ++i) {
        // Each step on a line of its own, in the words of a row to check for it.
        std::string line = row.taken.log_prefix +
                           result_words(RowResult::to_check(CheckCause::none, unfinished[i]));
        if (i == 0) line += evidence_aside(row.evidence);
        log_(line);
    }
    completed_.push_back({row.taken, finish(row, RowResult::succeeded(unfinished))});
}

}  // namespace tavno
