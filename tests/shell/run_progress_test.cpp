// What the run band says of a run's progress and of its end, and what the notice of the end says.

#include <chrono>

#include <gtest/gtest.h>

#include "shell/progress_text.hpp"
#include "shell/run_end_text.hpp"

using namespace tavno;
using std::chrono::seconds;

namespace {

// Counts of `succeeded`, `failed` and `to_check` rows, as a run's tally holds them.
OutcomeTally counts(int succeeded, int failed, int to_check = 0) {
    // Rows go in through add one at a time, so the counts come from the tally's own sorting of
    // results. The failure text and the check cause do not show in the progress text.
    OutcomeTally tally;
    for (int i = 0; i < succeeded; ++i) tally.add(RowResult::succeeded());
    for (int i = 0; i < failed; ++i) tally.add(RowResult::failed("실패"));
    for (int i = 0; i < to_check; ++i) tally.add(RowResult::to_check(CheckCause::still_listed));
    return tally;
}

}  // namespace

// The expected estimate is the rows left times the last number before the text, in seconds per
// row: 17 × 23.53 is about 400 s, shown as 06:40.
TEST(RunProgress, TextCountsTimeAndAnEstimateOnceARowIsDone) {
    struct Case {
        RunProgress progress;
        const char* text;
    };
    // The estimate is absent both when no average exists yet (0 of 20) and when no row is left (5
    // of 5). Hours appear only once needed and are not padded: 3725 s reads 1:02:05, 59 s reads
    // 00:59.
    const Case cases[] = {
        {{3, 20, counts(2, 1), seconds(133), 23.53},
         "3 / 20 · 성공 2 · 실패 1 · 확인 필요 0 · 경과 02:13 · 남은 시간 약 06:40"},
        {{0, 20, counts(0, 0), seconds(4), std::nullopt},
         "0 / 20 · 성공 0 · 실패 0 · 확인 필요 0 · 경과 00:04"},
        {{1, 400, counts(1, 0), seconds(3725), 30.0},
         "1 / 400 · 성공 1 · 실패 0 · 확인 필요 0 · 경과 1:02:05 · 남은 시간 약 3:19:30"},
        {{5, 5, counts(3, 1, 1), seconds(59), 11.8},
         "5 / 5 · 성공 3 · 실패 1 · 확인 필요 1 · 경과 00:59"},
        {{2, 3, counts(0, 2), seconds(36000), 12.0},
         "2 / 3 · 성공 0 · 실패 2 · 확인 필요 0 · 경과 10:00:00 · 남은 시간 약 00:12"},
    };
    for (const Case& c : cases) EXPECT_EQ(progress_text(c.progress).toStdString(), c.text);
    // The last field marks a pre-check, which swaps the three run counts for passed and problem
    // counts.
    RunProgress checking{2, 4, {}, seconds(5), std::nullopt, true};
    // An empty problem list is a pass; a list with an entry counts as one problem.
    checking.counts.add(RowResult::pre_check({}));
    checking.counts.add(RowResult::pre_check({"목록에 없음"}));
    EXPECT_EQ(progress_text(checking).toStdString(), "2 / 4 · 통과 1 · 문제 1 · 경과 00:05");
}

// Every case shares the same five results, so the done count stays 5 while the end and the table's
// row count vary. An empty end stands for a run that did not start, and its texts carry no counts.
TEST(RunEndText, BandAndNoticeCountTheRowsAsTheExportDoesAndKeepEachEndingsWords) {
    // A success that asks for a check is one to check.
    const std::vector<RowResult> results = {
        RowResult::succeeded(), RowResult::succeeded(),
        RowResult::failed("시리얼 TV1 항목(Start Work) 찾기 실패"),
        RowResult::completion_unchecked(), RowResult::to_check(CheckCause::still_listed)};
    struct Case {
        std::optional<RunEnd> end;
        int rows;
        const char* status;
        const char* notice;
    };
    // Only the stopped case names the rows left, 8 - 5 = 3; the aborted one also has a row over
    // but shows just 5/6.
    const Case cases[] = {
        {RunEnd::finished, 5, "완료: 성공 2 · 실패 1 · 확인 필요 2 · 00:48",
         "작업 완료: 성공 2 · 실패 1 · 확인 필요 2"},
        {RunEnd::stopped, 8,
         "중지됨: 5/8건 · 성공 2 · 실패 1 · 확인 필요 2 · 00:48, 남은 3건은 실행하지 않음",
         "작업 중지됨: 5/8건 · 성공 2 · 실패 1 · 확인 필요 2, 남은 3건은 실행하지 않음"},
        {RunEnd::aborted, 6, "중단됨: 5/6건 · 성공 2 · 실패 1 · 확인 필요 2 · 00:48",
         "작업 중단됨: 5/6건 · 성공 2 · 실패 1 · 확인 필요 2"},
        {RunEnd::session_expired, 9,
         "로그인 세션 만료로 멈춤: 5/9건 · 성공 2 · 실패 1 · 확인 필요 2 · 00:48",
         "로그인 세션 만료로 멈춤: 5/9건 · 성공 2 · 실패 1 · 확인 필요 2"},
        {RunEnd::browser_closed, 7,
         "브라우저가 닫혀 멈춤: 5/7건 · 성공 2 · 실패 1 · 확인 필요 2 · 00:48",
         "브라우저가 닫혀 멈춤: 5/7건 · 성공 2 · 실패 1 · 확인 필요 2"},
        {std::nullopt, 5, "시작하지 못함: 로그를 확인하세요",
         "작업을 시작하지 못함: 로그를 확인하세요"},
    };
    for (const Case& c : cases) {
        // The 48 seconds appear in the band as 00:48 and are left out of the notice.
        const RunEndSummary summary = run_end_summary(c.end, c.rows, results, seconds(48));
        EXPECT_EQ(run_end_status_text(summary).toStdString(), c.status);
        EXPECT_EQ(run_end_notice_text(summary).toStdString(), c.notice);
    }

    // A pre-check's rows passed or not, in its own words.
    OutcomeTally checked_counts;
    for (int i = 0; i < 6; ++i) checked_counts.add(RowResult::pre_check({}));
    checked_counts.add(RowResult::pre_check({"목록에 없음"}));
    // Filled in by hand, so done must match the tally: 6 passes and 1 problem make 7.
    RunEndSummary checked{.end = RunEnd::finished,
                          .done = 7,
                          .rows = 7,
                          .counts = checked_counts,
                          .duration = seconds(27),
                          .pre_check = true};
    EXPECT_EQ(run_end_status_text(checked).toStdString(), "점검 끝: 통과 6 · 문제 1 · 00:27");
    EXPECT_EQ(run_end_notice_text(checked).toStdString(), "사전 점검 끝: 통과 6 · 문제 1");
    // The same summary is reused with a new end and 9 rows, which leaves 9 - 7 = 2 unchecked.
    checked.end = RunEnd::stopped;
    checked.rows = 9;
    EXPECT_EQ(run_end_notice_text(checked).toStdString(),
              "사전 점검 중지됨: 7/9건 · 통과 6 · 문제 1, 남은 2건은 점검하지 않음");
}
