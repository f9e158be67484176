/*
 * Compares rows with the set of open serials read once from the call list. That reading comes
 * first and decides the rest: it may end the check before any row is reported, or leave a reason
 * that each row with a serial then carries. The settling of earlier rows needs the same set and
 * runs before the loop. Each row reached in the loop is reported as started and finished, and the
 * two counters then tell whether all were reached.
 */
#include "portal/pre_check.hpp"

#include <chrono>
#include <optional>
#include <set>

#include "jobs/serial_tokens.hpp"
#include "portal/completion_check.hpp"
#include "portal/open_calls.hpp"
#include "portal/step_failure.hpp"

namespace tavno {

namespace {

using Clock = std::chrono::steady_clock;

// Adds at most one problem of its own, ahead of those the row came with, because the first one
// becomes the row's result. A missing serial outranks an unread list. For example, serial "ab12"
// is looked up as "AB12"; if that is absent and the row brought one problem, two are returned, the
// list's first.
std::vector<std::string> all_problems(const RowToCheck& checked, const std::set<std::string>& open,
                                      const std::optional<std::string>& unread) {
    const std::string& serial = checked.row.serial;
    std::vector<std::string> problems;
    if (serial.empty())
        problems.emplace_back("시리얼 없음");
    else if (unread)
        problems.push_back("목록 확인 못 함 (" + *unread + ")");
    else if (!open.contains(ascii_upper(serial)))
        problems.emplace_back("목록에 없음");
    problems.insert(problems.end(), checked.problems.begin(), checked.problems.end());
    return problems;
}

std::string all_in_one_line(const std::vector<std::string>& problems) {
    std::string text;
    for (const std::string& problem : problems) text += (text.empty() ? "" : " · ") + problem;
    return text;
}

}  // namespace

RunEnd pre_check_rows(const StepContext& ctx, const ConfigRecord& config,
                      const std::vector<RowToCheck>& rows, const RunControl& control,
                      RunObserver& observer, const std::vector<RunRow>& to_settle) {
    const Clock::time_point started = Clock::now();
    ctx.log("사전 점검 시작: " + std::to_string(rows.size()) +
            "건 (포털에서 아무것도 바꾸지 않음)");
    // The open calls, or why they could not be read: every row's first problem then.
    std::optional<std::string> unread;
    std::set<std::string> open;
    try {
        open = open_serials_on_list(ctx, config, [&] { return control.stop_requested(); });
    } catch (const std::exception&) {
        const StepFailure failure = step_failure_of(ctx);
        if (failure.run_end == RunEnd::stopped)
            ctx.log("사전 점검 " + failure.words + " (점검하지 않은 " +
                    std::to_string(rows.size()) + "건은 그대로)");
        // Failures that end the run return here with no row reported; others are kept as the
        // reason in `unread`.
        if (failure.run_end) return *failure.run_end;
        unread = failure.words;
        ctx.log("사전 점검: 목록을 읽지 못함: " + *unread);
    }

    // After a failed reading `open` is empty, and settling by it would make every earlier call
    // look closed.
    if (!unread) {
        std::vector<CompletedRow> completed;
        for (const RunRow& row : to_settle) completed.push_back({row, row.earlier});
        settle_by_list(ctx, completed, open, observer);
    }

    int passed = 0;
    int troubled = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        // An abort returns at once without the closing line; a stop leaves the loop, so the totals
        // so far are still logged.
        if (ctx.abort_requested()) return RunEnd::aborted;
        if (control.stop_requested()) break;
        const Clock::time_point row_started = Clock::now();
        const RowToCheck& checked = rows[i];
        observer.row_started(checked.row);
        const std::vector<std::string> problems = all_problems(checked, open, unread);
        ++(problems.empty() ? passed : troubled);
        RowResult result = RowResult::pre_check(problems);
        // The log names every problem; the row's result the first.
        const RowResult logged = RowResult::pre_check({all_in_one_line(problems)});
        ctx.log(checked.row.log_prefix + result_words(problems.empty() ? result : logged));
        result.seconds = std::chrono::duration<double>(Clock::now() - row_started).count();
        observer.row_finished(checked.row, result);
    }
    ctx.log("사전 점검 끝: 통과 " + std::to_string(passed) + "건 · 문제 " +
            std::to_string(troubled) + "건 (" + seconds_since(started) + "초)");
    // With 10 rows and a stop after 4, the counters add up to 4 and the run counts as stopped. A
    // stop requested after the last row still gives finished, as does an empty list of rows.
    return passed + troubled == static_cast<int>(rows.size()) ? RunEnd::finished : RunEnd::stopped;
}

}  // namespace tavno
