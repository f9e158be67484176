#include <QSignalSpy>
#include <QTimer>

#include <atomic>
#include <regex>
#include <stdexcept>
#include <thread>

#include "app_fixture.hpp"
#include "jobs/value_rules.hpp"
#include "shell/command_guard.hpp"
#include "shell/job_result_queue.hpp"
#include "shell/log_line.hpp"

using namespace tavno;
using namespace tavno::testing;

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
    JobList jobs;
    for (const char* serial : {"A0000001", "B0000002", "C0000003", "D0000004"})
        jobs.push_back(normalize_job({{"serial_no", serial}}));
    const auto normalize = [](JobRecord& job) { normalize_job_in_place(job); };
    std::vector<std::string> logged;
    const auto log = [&](const std::string& line) { logged.push_back(line); };
    JobResultQueue results;

    std::vector<JobResultQueue::RunRow> run;
    for (size_t i = 0; i < jobs.size(); ++i)
        run.push_back({jobs.id_at(i), value_text(jobs[i]["serial_no"])});
    results.begin_run(run);
    // Meanwhile the first row is deleted, a blank row added, and the last row's serial changed
    // (blanks around a serial do not change it).
    jobs.erase(0);
    jobs.push_back(normalize_job(JobRecord::object()));
    jobs[2]["serial_no"] = "E0000005";
    jobs[1]["serial_no"] = " C0000003 ";
    results.put(0, false, "실패: 시리얼 A0000001 항목(Start Work) 찾기 실패");
    results.put(2, true, "성공");
    results.put(3, true, "성공");
    results.put(2, false, "확인 필요: 완료 후에도 목록에 남아 있음");
    EXPECT_EQ(results.rows_reported(), 3) << "a row reported twice counts once";
    results.end_run();
    EXPECT_EQ(results.rows_reported(), 3) << "the count outlives the run";
    ASSERT_TRUE(results.apply_to(jobs, normalize, log));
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

    // Without a run going on, a result lands on the row at its place, if there is one.
    results.put(3, false, "");
    results.put(4, true, "");
    ASSERT_TRUE(results.apply_to(jobs, normalize, log));
    EXPECT_EQ(jobs[3]["result_msg"], "실패");
    EXPECT_FALSE(results.apply_to(jobs, normalize, log)) << "each result is applied once";
    EXPECT_EQ(logged.size(), 2u);
}

TEST(Pump, AFailedTickIsReportedAndTheTicksGoOn) {
    QTimer timer;
    timer.setSingleShot(true);
    int ticks = 0;
    std::vector<std::string> reports;
    connect_pump(
        &timer, std::chrono::milliseconds(5),
        [&] {
            if (++ticks == 1) throw std::runtime_error("표를 다시 그리지 못했습니다");
        },
        [&](const std::string& error) { reports.push_back(error); });
    timer.start(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 3; }, 5000));
    EXPECT_EQ(reports, std::vector<std::string>{"표를 다시 그리지 못했습니다"});
}

using WorkerAndPump = AppFixture;

TEST_F(WorkerAndPump, TasksRunInOrderOneAtATimeAndErrorsBecomeLogLines) {
    std::atomic<int> running{0};
    std::atomic<int> overlaps{0};
    std::vector<int> order;
    std::mutex order_mutex;
    auto task = [&](int n) {
        return [&, n] {
            if (running++ > 0) ++overlaps;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            {
                std::lock_guard lock(order_mutex);
                order.push_back(n);
            }
            --running;
            if (n == 2) throw std::runtime_error("브라우저가 없습니다");
        };
    };
    for (int n = 1; n <= 4; ++n) app->_run_async(task(n));

    ASSERT_TRUE(wait_until([&] {
        std::lock_guard lock(order_mutex);
        return order.size() == 4;
    }));
    app->_drain_logs();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(overlaps, 0);
    EXPECT_TRUE(log_messages().contains(QStringLiteral("오류: 브라우저가 없습니다")));
}

TEST_F(WorkerAndPump, EndedWorkerIsReplacedByTheNextTask) {
    // An empty task ends the worker's loop.
    app->_run_async(Task{});
    // Tasks queued while the worker ends wait in the queue for the next worker.
    const auto ran = std::make_shared<std::atomic<bool>>(false);
    EXPECT_TRUE(wait_until([&] {
        app->_run_async([ran] { *ran = true; });
        return ran->load();
    }));
}

TEST_F(WorkerAndPump, ResultTextsLandInTheirRowsWithOneTableUpdate) {
    set_jobs({{{"serial_no", "A1"}},
              {{"serial_no", "B2"}},
              {{"serial_no", "C3"}},
              {{"serial_no", "D4"}},
              {{"serial_no", "E5"}}});
    app->_drain_logs();
    QSignalSpy rebuilds(table()->model(), &QAbstractItemModel::modelReset);
    QSignalSpy updates(table()->model(), &QAbstractItemModel::dataChanged);

    app->enqueue_job_result(0, true, "");
    app->enqueue_job_result(1, false, std::nullopt);
    app->enqueue_job_result(2, false, "  실패: 시리얼 없음  ");
    app->enqueue_job_result(3, true, "   ");
    app->enqueue_job_result(4, true, std::nullopt);
    app->enqueue_job_result(-1, true, "x");
    app->enqueue_job_result(5, true, "x");
    app->_drain_logs();

    EXPECT_EQ(cell(0, kResult), QStringLiteral("성공"));
    EXPECT_EQ(cell(1, kResult), QStringLiteral("실패"));
    EXPECT_EQ(cell(2, kResult), QStringLiteral("실패: 시리얼 없음"));
    EXPECT_EQ(cell(3, kResult), QString());
    EXPECT_EQ(cell(4, kResult), QStringLiteral("성공"));
    EXPECT_EQ(row_count(), 5);
    EXPECT_EQ(rebuilds.count(), 0);
    ASSERT_EQ(updates.count(), 1);
    EXPECT_EQ(updates[0][0].toModelIndex().row(), 0);
    EXPECT_EQ(updates[0][1].toModelIndex().row(), 4);
}

TEST_F(WorkerAndPump, OutOfRangeResultsChangeNothingAndRebuildNothing) {
    set_jobs({{{"serial_no", "A1"}}});
    app->_drain_logs();
    const auto before = saved_jobs();
    QSignalSpy rebuilds(table()->model(), &QAbstractItemModel::modelReset);
    QSignalSpy updates(table()->model(), &QAbstractItemModel::dataChanged);
    app->enqueue_job_result(-1, true, "x");
    app->enqueue_job_result(1, true, "x");
    app->_drain_logs();
    EXPECT_EQ(rebuilds.count(), 0);
    EXPECT_EQ(updates.count(), 0);
    EXPECT_EQ(saved_jobs(), before);
}

TEST_F(WorkerAndPump, LinesLoggedByCommandsShowAtTheNextPumpInOrder) {
    app->enqueue_log("하나");
    app->enqueue_log("둘");
    EXPECT_FALSE(log_messages().contains(QStringLiteral("하나")));
    ASSERT_TRUE(wait_until([&] { return log_messages().contains(QStringLiteral("둘")); }));
    const QStringList messages = log_messages();
    EXPECT_EQ(messages.indexOf(QStringLiteral("하나")) + 1, messages.indexOf(QStringLiteral("둘")));
}

TEST_F(WorkerAndPump, TheLogPaneKeepsTheNewestTenThousandLines) {
    for (int i = 1; i <= 10500; ++i) app->enqueue_log("줄 " + std::to_string(i));
    app->_drain_logs();
    QStringList messages = log_messages();
    EXPECT_EQ(messages.size(), 10000);
    EXPECT_EQ(messages.front(), QStringLiteral("줄 501"));
    EXPECT_EQ(messages.back(), QStringLiteral("줄 10500"));

    // A full pane takes a run's pace of lines without slowing down.
    const auto started = std::chrono::steady_clock::now();
    for (int tick = 0; tick < 200; ++tick) {
        for (int i = 0; i < 20; ++i) app->enqueue_log("다음 줄 " + std::to_string(tick));
        app->_drain_logs();
    }
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    std::cout << "가득 찬 로그 창에 200번 × 20줄: " << took.count() << " ms\n";
    messages = log_messages();
    EXPECT_EQ(messages.size(), 10000);
    EXPECT_EQ(messages.back(), QStringLiteral("다음 줄 199"));
}

TEST_F(WorkerAndPump, ClosingTheWindowEndsTheBrowserSessionOnce) {
    root->close();
    app->_drain_logs();
    EXPECT_EQ(log_messages().count(QStringLiteral("브라우저 세션 종료")), 1);
}
