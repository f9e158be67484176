#include <atomic>
#include <regex>
#include <stdexcept>
#include <thread>

#include "app_fixture.hpp"
#include "shell/job_table_model.hpp"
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
    app->worker->request_stop();
    ASSERT_TRUE(wait_until([&] { return !app->worker->is_alive(); }));
    std::atomic<bool> ran{false};
    app->_run_async([&] { ran = true; });
    EXPECT_TRUE(wait_until([&] { return ran.load(); }));
}

TEST_F(WorkerAndPump, ResultTextsLandInTheirRowsWithOneRebuild) {
    set_jobs({{{"serial_no", "A1"}},
              {{"serial_no", "B2"}},
              {{"serial_no", "C3"}},
              {{"serial_no", "D4"}},
              {{"serial_no", "E5"}}});
    app->_drain_logs();
    const int rebuilds_before = app->jobs_model->rebuild_count();

    app->enqueue_job_result(0, true, "");
    app->enqueue_job_result(1, false, std::nullopt);
    app->enqueue_job_result(2, false, "  실패: 시리얼 없음  ");
    app->enqueue_job_result(3, true, "   ");
    app->enqueue_job_result(4, true, std::nullopt);
    app->enqueue_job_result(-1, true, "x");
    app->enqueue_job_result(5, true, "x");
    app->_drain_logs();

    EXPECT_EQ(app->jobs[0]["result_msg"], "성공");
    EXPECT_EQ(app->jobs[1]["result_msg"], "실패");
    EXPECT_EQ(app->jobs[2]["result_msg"], "실패: 시리얼 없음");
    EXPECT_EQ(app->jobs[3]["result_msg"], "");
    EXPECT_EQ(app->jobs[4]["result_msg"], "성공");
    EXPECT_EQ(app->jobs.size(), 5u);
    EXPECT_EQ(app->jobs_model->rebuild_count(), rebuilds_before + 1);
    EXPECT_EQ(app->jobs_model->index(2, 10).data().toString(), QStringLiteral("실패: 시리얼 없음"));
}

TEST_F(WorkerAndPump, OutOfRangeResultsChangeNothingAndRebuildNothing) {
    set_jobs({{{"serial_no", "A1"}}});
    const JobRecord before = app->jobs[0];
    const int rebuilds_before = app->jobs_model->rebuild_count();
    app->enqueue_job_result(-1, true, "x");
    app->enqueue_job_result(1, true, "x");
    app->_drain_logs();
    EXPECT_EQ(app->jobs[0], before);
    EXPECT_EQ(app->jobs_model->rebuild_count(), rebuilds_before);
}

TEST_F(WorkerAndPump, LinesLoggedByCommandsShowAtTheNextPumpInOrder) {
    app->enqueue_log("하나");
    app->enqueue_log("둘");
    EXPECT_FALSE(log_messages().contains(QStringLiteral("하나")));
    ASSERT_TRUE(wait_until([&] { return log_messages().contains(QStringLiteral("둘")); }));
    const QStringList messages = log_messages();
    EXPECT_EQ(messages.indexOf(QStringLiteral("하나")) + 1, messages.indexOf(QStringLiteral("둘")));
}

TEST_F(WorkerAndPump, ClosingTheWindowEndsTheBrowserSessionOnce) {
    root->close();
    app->_drain_logs();
    EXPECT_EQ(log_messages().count(QStringLiteral("브라우저 세션 종료")), 1);
}
