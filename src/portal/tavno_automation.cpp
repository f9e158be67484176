/*
 * Owns the browser page and runs whole passes over the rows on it. Both passes take the lock, give
 * up if closed for good, open the call list, then hand the rows a step context built on the open
 * page. A failure while opening becomes a run end where it means one and is rethrown otherwise.
 * After the rows, a browser found lost is released before the lock is.
 */
#include "portal/tavno_automation.hpp"

#include <filesystem>

#include "browser/cdp.hpp"
#include "portal/call_list_page.hpp"
#include "portal/job_run.hpp"
#include "portal/pre_check.hpp"
#include "portal/probe.hpp"
#include "portal/record_members.hpp"
#include "portal/run_interruptions.hpp"
#include "portal/run_row.hpp"
#include "portal/step_failure.hpp"

namespace tavno {

// `dialogs_` takes the member, not the moved-from parameter, so `logger_` must be declared before
// it in the class.
TavnoAutomation::TavnoAutomation(Logger logger) : logger_(std::move(logger)), dialogs_(logger_) {}

TavnoAutomation::~TavnoAutomation() {
    std::lock_guard guard(lock_);
    release_locked();
}

void TavnoAutomation::log(const std::string& msg) const { logger_(msg); }

bool TavnoAutomation::abort_requested(const RunControl* control) const {
    // `control` may be null; then only closing for good counts as an abort.
    return closed_for_good_ || (control && control->abort_requested());
}

StepContext TavnoAutomation::step_context(const RunControl* control) {
    if (!page_) throw std::logic_error("브라우저 페이지가 열려 있지 않습니다.");
    // The context refers to the page and captures `control`, so it must not be used after either
    // is gone.
    return {*page_, logger_, dialogs_, [this, control] { return abort_requested(control); },
            [this] { return browser_lost(); }};
}

RunEnd TavnoAutomation::process_jobs(const ConfigRecord& config, const std::vector<RunRow>& rows,
                                     RunControl& control, RunObserver& observer,
                                     const std::vector<RunRow>& to_settle) {
    std::lock_guard guard(lock_);
    if (closed_for_good_) return RunEnd::aborted;
    JobRun run(logger_, control, observer);
    // The lock is already held here, so the helpers called from this point must not take it again.
    if (const auto end = open_call_list_to_start(config, control))
        return run.end_early(*end, rows.size());
    const RunEnd end = run.take_rows(step_context(&control), config, rows, to_settle);
    // Reaped and its profile removed now, not at the next command.
    if (browser_lost()) release_locked();
    return end;
}

RunEnd TavnoAutomation::pre_check(const ConfigRecord& config, const std::vector<RowToCheck>& rows,
                                  RunControl& control, RunObserver& observer,
                                  const std::vector<RunRow>& to_settle) {
    std::lock_guard guard(lock_);
    if (closed_for_good_) return RunEnd::aborted;
    if (const auto end = open_call_list_to_start(config, control)) {
        // Of the early ends, only the expired session is logged here; the others go back to the
        // caller without a line.
        if (*end == RunEnd::session_expired)
            log("사전 점검 중지: " + std::string(SessionExpired().what()));
        return *end;
    }
    const RunEnd end =
        pre_check_rows(step_context(&control), config, rows, control, observer, to_settle);
    if (browser_lost()) release_locked();
    return end;
}

std::optional<RunEnd> TavnoAutomation::open_call_list_to_start(const ConfigRecord& config,
                                                               const RunControl& control) {
    try {
        // Thrown inside the try so that the handler below turns it into RunEnd::aborted. Abort is
        // tested before stop, so it wins when both are set, and either one ends the run before a
        // browser is opened.
        if (abort_requested(&control)) throw RunAborted();
        if (control.stop_requested()) return RunEnd::stopped;
        open_call_list(config, &control);
    } catch (const std::exception&) {
        // Uses the callback form because step_context() throws while no page is open, which may be
        // the very state that failed here.
        const StepFailure failure = step_failure_of(
            std::current_exception(), [&] { return abort_requested(&control); },
            [&] { return browser_lost(); });
        if (failure.run_end) return failure.run_end;
        // A plain rethrow keeps the original exception and its type for the caller.
        throw;
    }
    return std::nullopt;
}

// No browser at all is not a lost one, so a first start does not log a reopening.
bool TavnoAutomation::browser_lost() const { return browser_ && !browser_->is_connected(); }

bool TavnoAutomation::forget_lost_browser() {
    if (!browser_lost()) return false;
    release_locked();
    return true;
}

void TavnoAutomation::open_call_list(const ConfigRecord& config, const RunControl* control) {
    // Must come before the page test, which decides whether a browser is opened.
    if (forget_lost_browser()) log(kReopeningLine);
    if (!page_) {
        // The saved session is required only when a page has to be opened; a page still open is
        // used as it is.
        if (!std::filesystem::exists(session_state_path()))
            throw std::runtime_error(
                "저장된 로그인 세션이 없습니다. 먼저 로그인 후 '로그인 세션 저장'을 눌러주세요.");
        open_browser_page(config, true);
        if (!page_) throw std::runtime_error("브라우저 준비 실패");
        log("저장된 세션으로 스타트 준비 완료");
    }

    // Failing to save the session is logged and does not stop the run, as the open page can still
    // be used.
    if (const auto failure = probe::failure_of([&] { save_session_state_locked(); }))
        log("세션 저장 스킵/실패: " + *failure);

    // The context is built this late because it needs the page opened above.
    go_to_call_list(step_context(control), text_member_or_default(config, "call_list_url"));
}

}  // namespace tavno
