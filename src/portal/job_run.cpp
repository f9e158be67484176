// The job run: the session made ready, then every row taken from the call list through the form
// to the completion, each row ending in one result.

#include <chrono>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "browser/cdp.hpp"
#include "jobs/value_rules.hpp"
#include "portal/record_members.hpp"
#include "portal/run_interruptions.hpp"
#include "portal/tavno_automation.hpp"

namespace tavno {

namespace {

constexpr int kCallListMenuClickMs = 2500;
constexpr int kMyCallListMenuClickMs = 3500;

// The portal took the row, but not everything the row asked for: the first step to look at, and
// how many more the log names.
std::string success_result(const std::vector<std::string>& unfinished) {
    if (unfinished.empty()) return "성공";
    std::string result = "성공 (확인 필요: " + unfinished.front();
    if (unfinished.size() > 1) result += " 외 " + std::to_string(unfinished.size() - 1) + "건";
    return result + ")";
}

}  // namespace

RunEnd TavnoAutomation::process_jobs(const ConfigRecord& config, const std::vector<JobRecord>& jobs,
                                     RunControl& control, RunObserver& observer) {
    std::lock_guard guard(_lock);
    if (closed_for_good) return RunEnd::aborted;
    run_control = &control;
    run_observer = &observer;
    struct ForgetRun {
        TavnoAutomation& automation;
        ~ForgetRun() {
            automation.run_control = nullptr;
            automation.run_observer = nullptr;
        }
    } forget_run{*this};

    try {
        step_boundary();
        if (control.stop_requested()) return end_run_early(RunEnd::stopped, jobs.size());
        open_call_list(config);
    } catch (const SessionExpired&) {
        return end_run_early(RunEnd::session_expired, jobs.size());
    } catch (const std::exception&) {
        // A browser ended from the window fails whatever the run was doing.
        if (abort_requested()) return end_run_early(RunEnd::aborted, jobs.size());
        throw;
    }

    std::vector<CompletedRow> completed;
    for (size_t i = 0; i < jobs.size(); ++i) {
        if (abort_requested()) return end_run_early(RunEnd::aborted, jobs.size() - i);
        if (control.stop_requested()) return end_run_early(RunEnd::stopped, jobs.size() - i);
        if (const auto end = run_row(static_cast<int>(i), jobs[i], completed))
            return end_run_early(*end, jobs.size() - i - 1);
    }
    try {
        check_completed_rows(config, completed);
    } catch (const SessionExpired&) {
        return end_run_early(RunEnd::session_expired, 0);
    } catch (const RunAborted&) {
        return end_run_early(RunEnd::aborted, 0);
    }
    log("전체 작업 처리 완료");
    return RunEnd::finished;
}

RunEnd TavnoAutomation::end_run_early(RunEnd end, size_t rows_left) {
    std::string why;
    if (end == RunEnd::aborted) why = "(" + std::string(RunAborted().what()) + ")";
    if (end == RunEnd::session_expired) why = "(" + std::string(SessionExpired().what()) + ")";
    log("작업 중지" + why + ": 남은 " + std::to_string(rows_left) + "건은 실행하지 않음");
    return end;
}

// Closing the window for good asks the same of a run as the window's abort.
bool TavnoAutomation::abort_requested() const {
    return closed_for_good || (run_control && run_control->abort_requested());
}

void TavnoAutomation::step_boundary() const {
    if (abort_requested()) throw RunAborted();
}

void TavnoAutomation::ensure_session_alive() {
    cdp::Page& p = current_page();
    bool login_form = false;
    probe::best_effort(
        [&] { login_form = p.locator("input[name=\"passwd\"]").first().is_visible(); });
    if (login_form) throw SessionExpired();
}

void TavnoAutomation::open_call_list(const ConfigRecord& config) {
    if (!page) {
        if (!std::filesystem::exists(_session_state_path()))
            throw std::runtime_error(
                "저장된 로그인 세션이 없습니다. 먼저 로그인 후 '로그인 세션 저장'을 눌러주세요.");
        _open_browser_page(config, true);
        if (!page) throw std::runtime_error("브라우저 준비 실패");
        log("저장된 세션으로 스타트 준비 완료");
    }

    if (const auto failure = probe::failure_of([&] { _save_session_state_locked(); }))
        log("세션 저장 스킵/실패: " + *failure);

    const std::string call_list_url = text_member_or_default(config, "call_list_url");
    page->goto_url(call_list_url);
    log("My Call List 이동: " + call_list_url);
    ensure_session_alive();
}

std::optional<RunEnd> TavnoAutomation::run_row(int row_index, const JobRecord& row,
                                               std::vector<CompletedRow>& completed) {
    const auto started = std::chrono::steady_clock::now();
    const std::string idx = "[" + std::to_string(row_index + 1) + "] ";
    const JobRecord job = _normalize_job(row);
    const std::string serial = trimmed(value_text(job["serial_no"]));
    // Outside the row's own failure handling: an observer that cannot keep the record ends the
    // run rather than fail a row the portal may have taken.
    run_observer->row_started(row_index, serial);
    RowOutcome outcome{row_index, false, serial, {}, {}, 0, std::nullopt};
    const auto finish = [&](bool ok, const std::string& result) {
        outcome.ok = ok;
        outcome.result = result;
        outcome.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        run_observer->row_finished(outcome);
    };
    // The page is kept only where it shows this row's trouble: not for a row without a serial,
    // nor once the user asked the run to end at once.
    const auto fail = [&](const std::string& reason, bool keep_page) {
        std::string line = idx + "실패: " + reason;
        if (keep_page) outcome.evidence = keep_page_evidence(row_index, serial, idx);
        if (outcome.evidence) line += " (화면: " + outcome.evidence->filename().string() + ")";
        log(line);
        finish(false, "실패: " + reason);
    };
    if (serial.empty()) {
        log(idx + "시리얼번호 없음 - 건너뜀");
        finish(false, "실패: 시리얼 없음");
        return std::nullopt;
    }
    std::vector<std::string> unfinished;
    try {
        log(idx + "작업 시작: " + serial);
        _open_job_by_serial(serial);
        step_boundary();
        unfinished = _fill_work_form(job);
        // Kept now, while the page still shows the form with what did not take; after the
        // completion the portal is back on the list.
        if (!unfinished.empty()) outcome.evidence = keep_page_evidence(row_index, serial, idx);
        step_boundary();
        _click_complete_button_and_confirm();
        log(idx + "완료 버튼 클릭/알림 확인 완료");
    } catch (const SessionExpired& e) {
        fail(e.what(), true);
        return RunEnd::session_expired;
    } catch (const std::exception& e) {
        // Whatever failed once the window asked to end the run (a browser it ended, most
        // likely), the row ended because the user stopped it.
        if (abort_requested()) {
            fail(RunAborted().what(), false);
            return RunEnd::aborted;
        }
        fail(e.what(), true);
        return std::nullopt;
    }
    for (size_t i = 0; i < unfinished.size(); ++i) {
        std::string line = idx + "확인 필요: " + unfinished[i];
        if (i == 0 && outcome.evidence)
            line += " (화면: " + outcome.evidence->filename().string() + ")";
        log(line);
    }
    completed.push_back({row_index, serial, !unfinished.empty()});
    outcome.warnings = unfinished;
    finish(true, success_result(unfinished));
    return std::nullopt;
}

void TavnoAutomation::_open_job_by_serial(const std::string& serial) {
    // The previous row may have left the portal's login form, whose page has no menu to search.
    ensure_session_alive();
    step_boundary();
    _open_my_call_list_menu();
    ensure_session_alive();
    step_boundary();
    if (_click_start_work_in_list_by_serial(serial)) return;
    throw std::runtime_error("시리얼 " + serial + " 항목(Start Work) 찾기 실패");
}

void TavnoAutomation::_open_my_call_list_menu() {
    const bool call_list = click_menu_item("Call List", kCallListMenuClickMs);
    if (call_list) _wait_1s("Call List 메뉴 후");
    const bool my_call_list = click_menu_item("My Call List", kMyCallListMenuClickMs);
    if (my_call_list) _wait_1s("My Call List 메뉴 후");
    if (!call_list && !my_call_list) _wait_1s("메뉴 탐색 후");
}

// The portal shows its menu items as links or as buttons, depending on the page.
bool TavnoAutomation::click_menu_item(const std::string& name, int timeout_ms) {
    cdp::Page& p = current_page();
    std::vector<probe::Candidate> candidates;
    for (const char* role : {"link", "button"})
        candidates.push_back(
            {role, [&, role] { p.get_by_role(role, name).first().click(timeout_ms); }});
    if (!probe::first_that_works(candidates)) return false;
    log("메뉴 클릭: " + name);
    return true;
}

}  // namespace tavno
