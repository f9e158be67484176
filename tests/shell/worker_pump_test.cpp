/*
 * Follows work and messages from the moment they are queued to what the window shows. Tasks given
 * to run_async run away from the test's thread, while results and log lines wait in queues until a
 * pump tick carries them into the table and the log pane. The first test drives connect_pump with
 * a timer of its own; the others go through the fixture and mostly call pump_now after queueing,
 * so that the effect can be read straight away.
 */
#include <QSignalSpy>
#include <QTimer>

#include <atomic>
#include <regex>
#include <stdexcept>
#include <thread>

#include "app_fixture.hpp"
#include "jobs/value_rules.hpp"
#include "shell/command_guard.hpp"

using namespace tavno;
using namespace tavno::testing;

TEST(Pump, AFailedTickIsReportedAndTheTicksGoOn) {
    QTimer timer;
    // A single-shot timer fires once per start and the test starts it once, so three ticks can
    // only come if connect_pump keeps it going, even after the tick that threw.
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
        // n is copied because the task runs after the outer call has returned; the counters and
        // the list are shared by reference.
        return [&, n] {
            // running++ yields the old value: a task entering while another sleeps reads 1 and
            // counts an overlap.
            if (running++ > 0) ++overlaps;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            {
                std::lock_guard lock(order_mutex);
                order.push_back(n);
            }
            // Counted down before the throw; otherwise task 2 would leave running at 1, and tasks
            // 3 and 4 would count as overlaps.
            --running;
            if (n == 2) throw std::runtime_error("브라우저가 없습니다");
        };
    };
    for (int n = 1; n <= 4; ++n) seams().run_async(task(n));

    ASSERT_TRUE(wait_until([&] {
        std::lock_guard lock(order_mutex);
        return order.size() == 4;
    }));
    pump_now();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(overlaps, 0);
    EXPECT_TRUE(log_messages().contains(QStringLiteral("오류: 브라우저가 없습니다")));
}

TEST_F(WorkerAndPump, EndedWorkerIsReplacedByTheNextTask) {
    // An empty task ends the worker's loop.
    seams().run_async(Task{});
    // Tasks queued while the worker ends wait in the queue for the next worker.
    const auto ran = std::make_shared<std::atomic<bool>>(false);
    EXPECT_TRUE(wait_until([&] {
        // Queued anew at each poll, so some call comes after the old worker has ended. Leftover
        // tasks may run after the test body, hence the shared flag captured by value.
        seams().run_async([ran] { *ran = true; });
        return ran->load();
    }));
}

TEST_F(WorkerAndPump, ResultTextsLandInTheirRowsWithOneTableUpdate) {
    set_jobs({{{"serial_no", "A1"}},
              {{"serial_no", "B2"}},
              {{"serial_no", "C3"}},
              {{"serial_no", "D4"}},
              {{"serial_no", "E5"}}});
    pump_now();
    // The spies start after the first pump, so the changes made by set_jobs are not counted.
    QSignalSpy rebuilds(table()->model(), &QAbstractItemModel::modelReset);
    QSignalSpy updates(table()->model(), &QAbstractItemModel::dataChanged);

    seams().put_result(0, RowResult::succeeded());
    seams().put_result(1, RowResult::failed(""));
    seams().put_result(2, RowResult::failed("시리얼 없음"));
    seams().put_result(4, RowResult::succeeded({"첨부파일 없음 (#file3)"}));
    pump_now();

    EXPECT_EQ(cell(0, kResult), QStringLiteral("성공"));
    EXPECT_EQ(cell(1, kResult), QStringLiteral("실패"));
    EXPECT_EQ(cell(2, kResult), QStringLiteral("실패: 시리얼 없음"));
    EXPECT_EQ(cell(3, kResult), QString());
    EXPECT_EQ(cell(4, kResult), QStringLiteral("성공 (확인 필요: 첨부파일 없음 (#file3))"));
    EXPECT_EQ(row_count(), 5);
    EXPECT_EQ(rebuilds.count(), 0);
    // Four results make one dataChanged whose range runs from row 0 to row 4, spanning row 3,
    // which got no result and stays empty.
    ASSERT_EQ(updates.count(), 1);
    EXPECT_EQ(updates[0][0].toModelIndex().row(), 0);
    EXPECT_EQ(updates[0][1].toModelIndex().row(), 4);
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
    pump_now();
    QStringList messages = log_messages();
    EXPECT_EQ(messages.size(), 10000);
    EXPECT_EQ(messages.front(), QStringLiteral("줄 501"));
    EXPECT_EQ(messages.back(), QStringLiteral("줄 10500"));

    // A full pane takes a run's pace of lines without slowing down.
    const auto started = std::chrono::steady_clock::now();
    // Adds 200 × 20 = 4000 lines to a full pane; the time is printed, not checked.
    for (int tick = 0; tick < 200; ++tick) {
        for (int i = 0; i < 20; ++i) app->enqueue_log("다음 줄 " + std::to_string(tick));
        pump_now();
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
    pump_now();
    EXPECT_EQ(log_messages().count(QStringLiteral("브라우저 세션 종료")), 1);
}
