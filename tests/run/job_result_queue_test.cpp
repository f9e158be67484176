// A row's result on its way to the table: one report from the run, landing on the row the run was
// started for, whatever happened to the list meanwhile; and the log lines' time stamps.

#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <regex>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "jobs/value_rules.hpp"
#include "run/log_line.hpp"
#include "run/run.hpp"
#include "storage/run_journal.hpp"

using namespace tavno;

namespace {

RowOutcome outcome(int row_index, bool ok, std::string serial, std::string result) {
    RowOutcome outcome;
    outcome.row_index = row_index;
    outcome.ok = ok;
    outcome.serial = std::move(serial);
    outcome.result = std::move(result);
    return outcome;
}

}  // namespace

TEST(LogLine, LocalTwentyFourHourStamp) {
    std::tm evening{};
    evening.tm_year = 126;
    evening.tm_mon = 11;
    evening.tm_mday = 16;
    evening.tm_hour = 21;
    evening.tm_min = 5;
    evening.tm_sec = 3;
    evening.tm_isdst = -1;
    EXPECT_EQ(format_log_line("빈 행 추가", std::mktime(&evening)), "[21:05:03] 빈 행 추가");
    EXPECT_TRUE(std::regex_match(format_log_line("x"), std::regex(R"(\[\d\d:\d\d:\d\d\] x)")));
}

TEST(JobResultQueue, AResultOfARunFollowsTheRowItWasStartedForOrGoesToTheLog) {
    const auto temp = std::filesystem::temp_directory_path() /
                      ("tavno-result-queue-" + std::to_string(::getpid()));
    std::filesystem::remove_all(temp);
    JobList jobs;
    for (const char* serial : {"A0000001", "B0000002", "C0000003", "D0000004"})
        jobs.push_back(normalize_job({{"serial_no", serial}}));
    const auto normalize = [](JobRecord& job) { normalize_job_in_place(job); };
    std::vector<std::string> logged;
    const auto log = [&](const std::string& line) { logged.push_back(line); };
    auto results = std::make_shared<JobResultQueue>();

    std::vector<tavno::Run::TableRow> rows;
    for (size_t i = 0; i < jobs.size(); ++i) rows.push_back({i, jobs.id_at(i)});
    tavno::Run run(storage::runs_root(temp), {}, jobs.records(), rows, results, log);
    run.began();
    // Meanwhile the first row is deleted, a blank row added, and the last row's serial changed
    // (blanks around a serial do not change it).
    jobs.erase(0);
    jobs.push_back(normalize_job(JobRecord::object()));
    jobs[2]["serial_no"] = "E0000005";
    jobs[1]["serial_no"] = " C0000003 ";
    run.row_finished(
        outcome(0, false, "A0000001", "실패: 시리얼 A0000001 항목(Start Work) 찾기 실패"));
    run.row_finished(outcome(2, true, "C0000003", "성공"));
    run.row_finished(outcome(3, true, "D0000004", "성공"));
    run.row_finished(outcome(2, false, "C0000003", "확인 필요: 완료 후에도 목록에 남아 있음"));
    EXPECT_EQ(run.rows_reported(), 3) << "a row reported twice counts once";
    run.ended(RunEnd::finished, {});
    EXPECT_EQ(run.rows_reported(), 3) << "the count outlives the run";
    EXPECT_EQ(run.results(), (std::vector<std::string>{
                                 "실패: 시리얼 A0000001 항목(Start Work) 찾기 실패",
                                 "확인 필요: 완료 후에도 목록에 남아 있음",
                                 "성공",
                             }))
        << "each row reported once, with its latest result, in the run's order";
    ASSERT_TRUE(results->apply_to(jobs, normalize, log));
    EXPECT_EQ(jobs[0]["result_msg"], "") << "B0000002 received nothing";
    EXPECT_EQ(jobs[1]["result_msg"], "확인 필요: 완료 후에도 목록에 남아 있음")
        << "the later result of a row wins";
    EXPECT_EQ(jobs[2]["result_msg"], "") << "E0000005 is not D0000004";
    EXPECT_EQ(jobs[3]["result_msg"], "") << "the new row is not the deleted one";
    EXPECT_EQ(logged,
              (std::vector<std::string>{
                  "시리얼 A0000001 결과: 실패: 시리얼 A0000001 항목(Start Work) 찾기 실패 "
                  "(실행 중 행이 삭제되어 표에 쓰지 않음)",
                  "시리얼 D0000004 결과: 성공 (실행 중 행의 시리얼이 바뀌어 표에 쓰지 않음)",
              }));

    // Without a run, a result lands on the row at its place, if there is one.
    results->put(3, false, "");
    results->put(4, true, "");
    ASSERT_TRUE(results->apply_to(jobs, normalize, log));
    EXPECT_EQ(jobs[3]["result_msg"], "실패");
    EXPECT_FALSE(results->apply_to(jobs, normalize, log)) << "each result is applied once";
    EXPECT_EQ(logged.size(), 2u);
    std::filesystem::remove_all(temp);
}
