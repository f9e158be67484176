// The main window, started as the program starts it.
//
//   tavno_window_bench start   start-up to first paint and resident memory when idle (the
//                              figures of first_paint_probe.hpp)
//   tavno_window_bench table   the job table with 10,000 rows: one rebuild, one pump that
//                              applies 10,000 results, and the longest stall of the event loop
//                              while a run reports 2,000 rows into it; one JSON line
//
// Offscreen unless QT_QPA_PLATFORM says otherwise.

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMainWindow>
#include <QStyleFactory>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "first_paint_probe.hpp"
#include "shell/app.hpp"
#include "shell/browser_folder.hpp"

namespace {

constexpr int kRows = 10000;
// A run some thousand times faster than the portal allows: a row every millisecond, with the
// log lines of a row. Much faster and the log pane can no longer keep up with it.
constexpr int kRunRows = 2000;
constexpr auto kRowPeriod = std::chrono::milliseconds(1);
constexpr int kLogLinesPerRow = 4;
constexpr int kStallProbeMs = 5;

// The window as main() builds it.
struct Window {
    Window() {
        tavno::_configure_driver_browsers_path(
            QCoreApplication::applicationDirPath().toStdString());
        if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion")))
            QApplication::setStyle(style);
        app = std::make_unique<tavno::App>(&root);
        root.show();
    }
    QMainWindow root;
    std::unique_ptr<tavno::App> app;
};

void run_event_loop_until(const std::function<bool()>& done) {
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    check.start(20);
    loop.exec();
}

double ms_of(const QElapsedTimer& timer) { return timer.nsecsElapsed() / 1e6; }

std::vector<tavno::JobRecord> ten_thousand_rows(const tavno::App& app) {
    std::vector<tavno::JobRecord> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        char serial[16];
        std::snprintf(serial, sizeof serial, "BN%06d", i);
        rows.push_back(app._normalize_job({{"serial_no", serial},
                                           {"arr_time", "10:00"},
                                           {"job_fin_time", "10:30"},
                                           {"c_meter", "1234"},
                                           {"confirmer", "김철수"}}));
    }
    return rows;
}

// A timer that should fire every few milliseconds; how late it fires is how long the loop was
// kept from its events.
class StallMeter {
  public:
    StallMeter() {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            longest_ms_ = std::max(longest_ms_, ms_of(since_last_) - kStallProbeMs);
            since_last_.restart();
        });
        since_last_.start();
        timer_.start(kStallProbeMs);
    }
    double longest_ms() const { return longest_ms_; }

  private:
    QTimer timer_;
    QElapsedTimer since_last_;
    double longest_ms_ = 0;
};

int measure_table() {
    Window window;
    tavno::App& app = *window.app;
    run_event_loop_until([&] { return window.root.isVisible(); });
    const auto rows = ten_thousand_rows(app);
    nlohmann::json figures;

    app.jobs.assign(rows);
    QElapsedTimer timer;
    timer.start();
    app._refresh_jobs_tree();
    window.root.repaint();
    figures["refresh_ms"] = ms_of(timer);

    for (int i = 0; i < kRows; ++i) app.enqueue_job_result(i, true, "성공");
    timer.restart();
    app._drain_logs();
    window.root.repaint();
    figures["pump_ms"] = ms_of(timer);

    app.jobs.assign(rows);
    app._refresh_jobs_tree();
    std::atomic<bool> reported{false};
    StallMeter meter;
    app._run_async([&app, &reported] {
        const auto start = std::chrono::steady_clock::now();
        for (int row = 0; row < kRunRows; ++row) {
            std::this_thread::sleep_until(start + row * kRowPeriod);
            char line[96];
            std::snprintf(line, sizeof line, "[%d] 입력: input[name=\"c_meter\"] = 1234", row + 1);
            for (int n = 0; n < kLogLinesPerRow; ++n) app.enqueue_log(line);
            app.enqueue_job_result(row, true, "성공");
        }
        reported = true;
    });
    run_event_loop_until([&] {
        return reported && app.jobs[kRunRows - 1].value("result_msg", std::string()) == "성공";
    });
    figures["stall_ms"] = meter.longest_ms();
    std::printf("%s\n", figures.dump().c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::string mode = argc > 1 ? argv[1] : "";
    QApplication application(argc, argv);
    if (mode == "table") return measure_table();
    if (mode != "start") {
        std::fprintf(stderr, "usage: %s start | table\n", argv[0]);
        return 2;
    }
    tavno::bench::FirstPaintProbe probe;
    Window window;
    return application.exec();
}
