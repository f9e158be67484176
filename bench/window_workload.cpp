// The main window, started as the program starts it.
//
//   tavno_window_bench start   the program's own start, up to its first paint, and its resident
//                              memory when idle (the figures of first_paint_probe.hpp)
//   tavno_window_bench table ROWS   the job table with ROWS rows: one rebuild, one pump that
//                                   applies ROWS results, and the longest stall of the event
//                                   loop while a run reports a fifth of them into it; one JSON
//                                   line
//
// Offscreen unless QT_QPA_PLATFORM says otherwise.

#include <unistd.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMainWindow>
#include <QPushButton>
#include <QStyleFactory>
#include <QTableView>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "first_paint_probe.hpp"
#include "portal/browser_builds.hpp"
#include "shell/app.hpp"
#include "shell/app_seams.hpp"
#include "shell/prompts.hpp"
#include "shell/window_program.hpp"

namespace {

// A run some thousand times faster than the portal allows: a row every millisecond, with the
// log lines of a row. Much faster and the log pane can no longer keep up with it.
constexpr int kRunShare = 5;
constexpr auto kRowPeriod = std::chrono::milliseconds(1);
constexpr int kLogLinesPerRow = 4;
constexpr int kStallProbeMs = 5;

// The main window and its App as the program builds them, with file dialogs that answer with one
// settings file.
struct Window {
    explicit Window(std::unique_ptr<tavno::Prompts> prompts = nullptr) {
        tavno::configure_driver_browsers_path(QCoreApplication::applicationDirPath().toStdString());
        if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion")))
            QApplication::setStyle(style);
        app = std::make_unique<tavno::App>(&root, std::move(prompts));
        root.show();
    }

    // Presses a button of the window, as the user does.
    void press(const QString& text) {
        for (auto* button : root.findChildren<QPushButton*>())
            if (button->text() == text) return button->click();
    }

    QString result_text(int row) const {
        const auto* table = root.findChild<QTableView*>(QStringLiteral("job_table"));
        return table->model()->index(row, 10).data().toString();
    }

    QMainWindow root;
    std::unique_ptr<tavno::App> app;
};

// Every file dialog picks the same file.
class OneFile : public tavno::Prompts {
  public:
    explicit OneFile(QString path) : path_(std::move(path)) {}
    void warning(const QString&, const QString&) override {}
    void error(const QString&, const QString&) override {}
    // Closing the window while a run goes on ends the run.
    bool question(const QString&, const QString&) override { return true; }
    // A list loaded over another replaces it.
    int choose(const QString&, const QString&, const QStringList&) override { return 0; }
    std::optional<QString> open_file(const QString&, const QString&) override { return path_; }
    QStringList open_files(const QString&, const QString&) override { return {path_}; }
    std::optional<QString> save_file(const QString&, const QString&, const QString&,
                                     const QString&) override {
        return path_;
    }
    bool open_folder(const QString&) override { return true; }

  private:
    QString path_;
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

// A settings file with the job table's rows; loading it is how the rows reach the window.
std::filesystem::path write_rows(int count) {
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (int i = 0; i < count; ++i) {
        char serial[16];
        std::snprintf(serial, sizeof serial, "BN%06d", i);
        rows.push_back({{"serial_no", serial},
                        {"arr_time", "10:00"},
                        {"job_fin_time", "10:30"},
                        {"c_meter", "1234"},
                        {"confirmer", "김철수"}});
    }
    const auto path = std::filesystem::temp_directory_path() /
                      ("tavno-window-bench-" + std::to_string(::getpid()) + ".json");
    std::ofstream(path) << nlohmann::ordered_json{{"jobs", rows}}.dump();
    return path;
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

int measure_table(int rows) {
    const int run_rows = rows / kRunShare;
    const std::filesystem::path rows_file = write_rows(rows);
    Window window(std::make_unique<OneFile>(QString::fromStdString(rows_file.string())));
    tavno::App& app = *window.app;
    run_event_loop_until([&] { return window.root.isVisible(); });
    nlohmann::json figures;

    window.press(QStringLiteral("설정 불러오기"));
    tavno::AppSeams(app).pump_now();
    QElapsedTimer timer;
    timer.start();
    tavno::AppSeams(app).refresh_table();
    window.root.repaint();
    figures["refresh_ms"] = ms_of(timer);

    for (std::size_t i = 0; i < static_cast<std::size_t>(rows); ++i)
        tavno::AppSeams(app).put_result(i, tavno::RowResult::succeeded());
    timer.restart();
    tavno::AppSeams(app).pump_now();
    window.root.repaint();
    figures["pump_ms"] = ms_of(timer);

    window.press(QStringLiteral("설정 불러오기"));
    std::atomic<bool> reported{false};
    // Read here, on the window's thread, as a run takes its rows.
    std::vector<tavno::AppSeams::RunTarget> targets;
    for (std::size_t row = 0; row < static_cast<std::size_t>(run_rows); ++row)
        targets.push_back(tavno::AppSeams(app).run_target(row));
    StallMeter meter;
    tavno::AppSeams(app).run_async([&app, &reported, &targets, run_rows] {
        const auto start = std::chrono::steady_clock::now();
        for (int row = 0; row < run_rows; ++row) {
            std::this_thread::sleep_until(start + row * kRowPeriod);
            char line[96];
            std::snprintf(line, sizeof line, "[%d] 입력: input[name=\"c_meter\"] = 1234", row + 1);
            for (int n = 0; n < kLogLinesPerRow; ++n) app.enqueue_log(line);
            tavno::AppSeams(app).put_result(targets[static_cast<std::size_t>(row)],
                                            tavno::RowResult::succeeded());
        }
        reported = true;
    });
    run_event_loop_until(
        [&] { return reported && window.result_text(run_rows - 1) == QStringLiteral("성공"); });
    figures["stall_ms"] = meter.longest_ms();
    std::filesystem::remove(rows_file);
    std::printf("%s\n", figures.dump().c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::string mode = argc > 1 ? argv[1] : "";
    QApplication application(argc, argv);
    if (mode == "table" && argc == 3) return measure_table(std::stoi(argv[2]));
    if (mode != "start") {
        std::fprintf(stderr, "usage: %s start | table ROWS\n", argv[0]);
        return 2;
    }
    tavno::bench::FirstPaintProbe probe;
    return tavno::run_window_program(application);
}
