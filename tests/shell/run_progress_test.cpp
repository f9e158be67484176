// What the run band says of a run's progress, and which rows a run of the failed rows takes.

#include <chrono>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "shell/failed_rows.hpp"
#include "shell/job_result_queue.hpp"
#include "shell/run_progress.hpp"
#include "storage/run_journal.hpp"

using namespace tavno;
using std::chrono::seconds;

TEST(RunProgress, TextCountsTimeAndAnEstimateOnceARowIsDone) {
    struct Case {
        RunProgress progress;
        const char* text;
    };
    const Case cases[] = {
        {{3, 20, 2, 1, seconds(133), 23.53},
         "3 / 20 · 성공 2 · 실패 1 · 경과 02:13 · 남은 시간 약 06:40"},
        {{0, 20, 0, 0, seconds(4), std::nullopt}, "0 / 20 · 성공 0 · 실패 0 · 경과 00:04"},
        {{1, 400, 1, 0, seconds(3725), 30.0},
         "1 / 400 · 성공 1 · 실패 0 · 경과 1:02:05 · 남은 시간 약 3:19:30"},
        {{5, 5, 4, 1, seconds(59), 11.8}, "5 / 5 · 성공 4 · 실패 1 · 경과 00:59"},
        {{2, 3, 0, 2, seconds(36000), 12.0},
         "2 / 3 · 성공 0 · 실패 2 · 경과 10:00:00 · 남은 시간 약 00:12"},
    };
    for (const Case& c : cases) EXPECT_EQ(progress_text(c.progress).toStdString(), c.text);
}

TEST(RunProgress, ARowReportedAgainCountsOnceByItsLatestResult) {
    JobResultQueue results;
    results.begin_run({{1, "A"}, {2, "B"}, {3, "C"}});
    results.put(0, true, "성공");
    results.put(1, true, "성공 (확인 필요: 첨부파일3)");
    results.put(2, false, "실패: 시리얼 C 항목(Start Work) 찾기 실패");
    // The completion check after the rows turns the first into a row to check.
    results.put(0, false, "확인 필요: 완료 후에도 목록에 남아 있음");
    const JobResultQueue::Tally tally = results.tally();
    EXPECT_EQ(tally.done, 3);
    EXPECT_EQ(tally.succeeded, 1);
    EXPECT_EQ(tally.failed, 2);
}

TEST(FailedRows, FailuresAndRowsToCheckButNeverASuccessThatAsksForACheck) {
    const std::vector<JobRecord> jobs = {
        {{"serial_no", "A"}, {"result_msg", "성공"}},
        {{"serial_no", "B"}, {"result_msg", "실패: 시리얼 없음"}},
        {{"serial_no", "C"}, {"result_msg", "성공 (확인 필요: 첨부파일3)"}},
        {{"serial_no", "D"}, {"result_msg", "확인 필요: 완료 후에도 목록에 남아 있음"}},
        {{"serial_no", "E"}, {"result_msg", ""}},
        {{"serial_no", "F"}},
        {{"serial_no", "G"}, {"result_msg", storage::kInterruptedRowResult}},
        {{"serial_no", "H"}, {"result_msg", "  실패"}},
        {{"serial_no", "I"}, {"result_msg", 7}},
    };
    EXPECT_EQ(rows_to_run_again(jobs), (std::vector<size_t>{1, 3, 6, 7}));
    EXPECT_EQ(interrupted_rows(jobs), 1u);
    EXPECT_TRUE(any_row_to_run_again(jobs));
    EXPECT_FALSE(any_row_to_run_again({jobs[0], jobs[2], jobs[4], jobs[5], jobs[8]}));
}
