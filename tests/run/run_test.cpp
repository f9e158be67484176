// A run as one object: its counts by each row's latest result, which rows a run of the failed rows
// takes, and that no row runs unrecorded.

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "jobs/job_list.hpp"
#include "jobs/row_choice.hpp"
#include "run/run.hpp"
#include "storage/run_journal.hpp"

using namespace tavno;

TEST(RunProgress, ARowReportedAgainCountsOnceByItsLatestResult) {
    const auto temp =
        std::filesystem::temp_directory_path() / ("tavno-run-counts-" + std::to_string(::getpid()));
    std::filesystem::remove_all(temp);
    JobList table;
    for (const char* serial : {"A", "B", "C", "D"}) table.push_back({{"serial_no", serial}});
    tavno::Run run(storage::runs_root(temp), {}, table, {0, 1, 2, 3},
                   std::make_shared<JobResultQueue>(), [](const std::string&) {});
    EXPECT_EQ(run.state(), RunState::queued);
    EXPECT_EQ(run.progress().rows, 4);
    run.began();
    const auto report = [&](std::size_t row, RowResult result, double seconds) {
        result.seconds = seconds;
        run.row_finished(run.row(row), result);
    };
    report(0, RowResult::succeeded(), 10);
    report(1, RowResult::succeeded({"첨부파일3"}), 20);
    report(2, RowResult::failed("시리얼 C 항목(Start Work) 찾기 실패"), 30);
    // The completion check after the rows turns the first into a row to check.
    report(0, RowResult::to_check(CheckCause::still_listed), 0);
    const RunProgress progress = run.progress();
    EXPECT_EQ(progress.done, 3);
    EXPECT_EQ(progress.counts[ResultOutcome::success], 0);
    EXPECT_EQ(progress.counts[ResultOutcome::failure], 1);
    EXPECT_EQ(progress.counts[ResultOutcome::to_check], 2) << "as the end counts them";
    EXPECT_EQ(progress.seconds_per_row, 20.0) << "a row reported again is timed once";
    EXPECT_EQ(run.state(), RunState::running);
    run.ended(RunEnd::finished, {});
    EXPECT_EQ(run.state(), RunState::idle);
    EXPECT_EQ(run.end(), RunEnd::finished);
    std::filesystem::remove_all(temp);
}

TEST(FailedRows, FailuresAndRowsToCheckButNeitherASuccessNorACompletionThePortalAnswered) {
    const std::vector<JobRecord> records = {
        {{"serial_no", "A"}, {"result_msg", "성공"}},
        {{"serial_no", "B"}, {"result_msg", "실패: 시리얼 없음"}},
        {{"serial_no", "C"}, {"result_msg", "성공 (확인 필요: 첨부파일3)"}},
        {{"serial_no", "D"}, {"result_msg", "확인 필요: 완료 후에도 목록에 남아 있음"}},
        {{"serial_no", "E"}, {"result_msg", ""}},
        {{"serial_no", "F"}},
        {{"serial_no", "G"}, {"result_msg", "확인 필요: 지난 실행이 이 행에서 중단됨"}},
        {{"serial_no", "H"}, {"result_msg", "  실패"}},
        {{"serial_no", "I"}, {"result_msg", 7}},
        {{"serial_no", "J"}, {"result_msg", "확인 필요: 완료 버튼을 누른 뒤 중단됨"}},
        // A pre-check's results are none: they tell what a run may meet.
        {{"serial_no", "K"}, {"result_msg", "점검: 목록에 없음"}},
        {{"serial_no", "L"}, {"result_msg", "점검: 통과"}},
    };
    // Results come into the list as stored words, as a loaded settings file brings them.
    JobList list;
    list.assign(records);
    const std::vector<RowResult>& jobs = list.results();
    EXPECT_EQ(rows_to_run_again(jobs), (std::vector<size_t>{1, 6, 7, 9}))
        << "never a call whose completion the portal answered";
    EXPECT_EQ(interrupted_rows(jobs), 2u);
    EXPECT_EQ(rows_left_out_as_answered(jobs), 1u);
    EXPECT_EQ(rows_to_continue(jobs), (std::vector<size_t>{4, 5, 6, 8, 9, 10, 11}))
        << "rows without a result and rows a run was cut in";
    EXPECT_EQ(rows_to_pre_check(jobs), (std::vector<size_t>{4, 5, 8, 10, 11}))
        << "never a row holding a run's result";
    const EarlierResults earlier = earlier_results(jobs);
    EXPECT_EQ(earlier.rows, 7u) << "a blank, a missing and a non-text result are none";
    EXPECT_EQ(earlier.succeeded, 2u);
    EXPECT_TRUE(any_row_to_run_again(jobs));
    EXPECT_FALSE(any_row_to_run_again({jobs[0], jobs[2], jobs[3], jobs[4], jobs[5], jobs[8]}));
    // A success no run looked up is settled by the next run's look at the list, unless that run
    // takes the row itself.
    const std::vector<RowResult> unchecked = {RowResult::completion_unchecked(), jobs[2],
                                              RowResult::completion_unchecked()};
    EXPECT_EQ(rows_to_settle(unchecked, {0}), (std::vector<size_t>{2}));
}

namespace {

// The file system refuses to let files grow from here on, as a full disk does.
class FullDisk {
  public:
    explicit FullDisk(const std::filesystem::path& file) {
        ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        const rlimit full{static_cast<rlim_t>(std::filesystem::file_size(file)),
                          previous_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &full);
    }
    ~FullDisk() { ::setrlimit(RLIMIT_FSIZE, &previous_); }

  private:
    rlimit previous_{};
};

}  // namespace

// A start whose record cannot be written leaves no folder, so an older run that a crash left
// without an end is still the newest and still offered back.
TEST(RunRecordOnDisk, AStartThatCannotBeRecordedLeavesNoFolder) {
    const auto temp =
        std::filesystem::temp_directory_path() / ("tavno-run-start-" + std::to_string(::getpid()));
    std::filesystem::remove_all(temp);
    std::filesystem::create_directories(temp);
    const auto empty = temp / "empty";
    std::ofstream{empty};
    JobList table;
    table.push_back({{"serial_no", "TV1000A001"}});
    {
        FullDisk full(empty);
        EXPECT_THROW(tavno::Run(storage::runs_root(temp), {}, table, {0},
                                std::make_shared<JobResultQueue>(), [](const std::string&) {}),
                     std::runtime_error);
    }
    EXPECT_TRUE(std::filesystem::is_empty(storage::runs_root(temp)));
    std::filesystem::remove_all(temp);
}

TEST(RunRecordOnDisk, NoRowRunsUnrecorded) {
    const auto temp =
        std::filesystem::temp_directory_path() / ("tavno-run-record-" + std::to_string(::getpid()));
    JobList table;
    table.push_back({{"serial_no", "TV1000A001"}});
    table.push_back({{"serial_no", "TV2000B002"}});
    for (const bool start_fails : {true, false}) {
        SCOPED_TRACE(start_fails ? "row start" : "row result");
        std::filesystem::remove_all(temp);
        std::vector<std::string> logged;
        tavno::Run record(storage::runs_root(temp), {}, table, {0, 1},
                          std::make_shared<JobResultQueue>(),
                          [&](const std::string& line) { logged.push_back(line); });
        record.began();
        if (!start_fails) record.row_started(record.row(0));
        {
            FullDisk full(record.folder() / "run.jsonl");
            if (start_fails) {
                // Not begun: the run ends before the row touches the portal.
                EXPECT_THROW(record.row_started(record.row(0)), std::runtime_error);
            } else {
                // Done, and the last: the run stops after it.
                record.row_finished(record.row(0), RowResult::succeeded());
                EXPECT_EQ(record.state(), RunState::stopping);
                ASSERT_EQ(logged.size(), 1u);
                EXPECT_TRUE(logged[0].starts_with("실행 기록을 쓰지 못해 이 행 뒤에 멈춤: "))
                    << logged[0];
            }
            record.ended(RunEnd::stopped, {});
        }
    }
    std::filesystem::remove_all(temp);
}

// Pages are kept for the first 30 troubled rows of a run; each later one says once, under its
// row's number, that its page is left out.
TEST(RunCaptures, OnlyTheFirstThirtyTroubledRowsKeepTheirPages) {
    const auto temp = std::filesystem::temp_directory_path() /
                      ("tavno-run-captures-" + std::to_string(::getpid()));
    std::filesystem::remove_all(temp);
    JobList table;
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < 32; ++i) {
        table.push_back({{"serial_no", "TV" + std::to_string(1000 + i)}});
        rows.push_back(i);
    }
    std::vector<std::string> logged;
    tavno::Run run(storage::runs_root(temp), {}, table, rows, std::make_shared<JobResultQueue>(),
                   [&](const std::string& line) { logged.push_back(line); });
    const auto page = [&](int row) {
        return run.evidence_path(run.row(static_cast<std::size_t>(row)));
    };
    for (int row = 0; row < 30; ++row)
        EXPECT_EQ(page(row), storage::evidence_path(run.folder(), static_cast<std::size_t>(row),
                                                    "TV" + std::to_string(1000 + row)));
    // The completion of a row whose form was kept fails too: its page again, counted once.
    EXPECT_EQ(page(3), storage::evidence_path(run.folder(), 3, "TV1003"));
    EXPECT_TRUE(logged.empty());

    EXPECT_EQ(page(30), std::nullopt);
    EXPECT_EQ(page(30), std::nullopt);
    EXPECT_EQ(page(31), std::nullopt);
    EXPECT_EQ(logged, (std::vector<std::string>{"[31] 화면 저장 생략: 이 실행의 저장 한도 30건",
                                                "[32] 화면 저장 생략: 이 실행의 저장 한도 30건"}));
    run.ended(RunEnd::finished, {});
    std::filesystem::remove_all(temp);
}
