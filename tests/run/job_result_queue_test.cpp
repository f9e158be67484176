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
    std::vector<std::string> logged;
    const auto log = [&](const std::string& line) { logged.push_back(line); };
    auto results = std::make_shared<JobResultQueue>();

    tavno::Run run(storage::runs_root(temp), {}, jobs, {0, 1, 2, 3}, results, log);
    run.began();
    // Meanwhile the first row is deleted, a blank row added, and the last row's serial changed
    // (blanks around a serial do not change it).
    jobs.erase(0);
    jobs.push_back(normalize_job(JobRecord::object()));
    jobs[2]["serial_no"] = "E0000005";
    jobs[1]["serial_no"] = " C0000003 ";
    const RowResult not_found = RowResult::failed("시리얼 A0000001 항목(Start Work) 찾기 실패");
    const RowResult still_listed = RowResult::to_check(CheckCause::still_listed);
    run.row_finished(run.row(0), not_found);
    run.row_finished(run.row(2), RowResult::succeeded());
    run.row_finished(run.row(3), RowResult::succeeded());
    run.row_finished(run.row(2), still_listed);
    EXPECT_EQ(run.progress().done, 3) << "a row reported twice counts once";
    run.ended(RunEnd::finished, {});
    EXPECT_EQ(run.progress().done, 3) << "the count outlives the run";
    EXPECT_EQ(run.results(),
              (std::vector<RowResult>{not_found, still_listed, RowResult::succeeded()}))
        << "each row reported once, with its latest result, in the run's order";
    ASSERT_TRUE(results->apply_to(jobs, log));
    EXPECT_EQ(jobs.result(0), RowResult{}) << "B0000002 received nothing";
    EXPECT_EQ(jobs.result(1), still_listed) << "the later result of a row wins, as its value";
    EXPECT_EQ(jobs.result(2), RowResult{}) << "E0000005 is not D0000004";
    EXPECT_EQ(jobs.result(3), RowResult{}) << "the new row is not the deleted one";
    EXPECT_EQ(logged,
              (std::vector<std::string>{
                  "시리얼 A0000001 결과: 실패: 시리얼 A0000001 항목(Start Work) 찾기 실패 "
                  "(실행 중 행이 삭제되어 표에 쓰지 않음)",
                  "시리얼 D0000004 결과: 성공 (실행 중 행의 시리얼이 바뀌어 표에 쓰지 않음)",
              }));
    EXPECT_FALSE(results->apply_to(jobs, log)) << "each result is applied once";
    std::filesystem::remove_all(temp);
}
