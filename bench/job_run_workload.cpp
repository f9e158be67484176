// The job run on the test portal, row by row: how long each row takes, and how much of that
// is the run's fixed waits (read off the row's log lines). Prints one JSON
// line: {"rows": [{"total_ms": …, "waits_ms": …}, …]}.
//
//   tavno_job_run_bench ROWS

#include <chrono>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "browser/cdp.hpp"
#include "portal/tavno_automation.hpp"
#include "portal_site.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Waits that the run makes whatever the portal does: one second after each menu click, after
// Start Work and after each accepted dialog ("대기 1초: …"), 700 ms after a "more" press, and
// 400 ms after each turn of the wheel while the list is searched.
constexpr double kLoggedWaitMs = 1000;
constexpr double kMorePressMs = 700;
constexpr double kWheelSettleMs = 400;

struct Event {
    Clock::time_point at;
    std::string line;  // empty for a row's result
};

class RunRecorder {
  public:
    void log(const std::string& line) {
        std::lock_guard lock(mutex_);
        events_.push_back({Clock::now(), line});
    }
    void result() { log({}); }

    // Each row runs from its "[n] 작업 시작" line to its result.
    nlohmann::json rows() const {
        static const std::regex searched(R"(\(스크롤 탐색 (\d+)회\))");
        std::lock_guard lock(mutex_);
        nlohmann::json rows = nlohmann::json::array();
        bool in_row = false;
        Clock::time_point start{};
        double waits = 0;
        int mores = 0;
        for (const Event& event : events_) {
            std::smatch found;
            if (event.line.find("] 작업 시작: ") != std::string::npos) {
                in_row = true;
                start = event.at;
                waits = 0;
                mores = 0;
            } else if (!in_row) {
                continue;
            } else if (event.line.empty()) {
                const double total =
                    std::chrono::duration<double, std::milli>(event.at - start).count();
                rows.push_back({{"total_ms", total}, {"waits_ms", waits}});
                in_row = false;
            } else if (event.line.starts_with("대기 1초")) {
                waits += kLoggedWaitMs;
            } else if (event.line == "리스트 더보기 클릭") {
                waits += kMorePressMs;
                ++mores;
            } else if (std::regex_search(event.line, found, searched)) {
                // Every search attempt but the last one pressed "more" or turned the wheel.
                waits += (std::stoi(found[1]) - 1 - mores) * kWheelSettleMs;
            }
        }
        return rows;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<Event> events_;
};

int run(int row_count) {
    tavno::testing::PortalSite site;
    site.set_list({.page_size = 0});
    std::vector<tavno::JobRecord> jobs;
    for (int i = 1; i <= row_count; ++i) {
        char serial[16];
        std::snprintf(serial, sizeof serial, "JR%06d", i);
        // A few other calls before each one, as on a working day's list.
        for (int other = 0; other < 5; ++other)
            site.add_call({.serial = "OT" + std::to_string(i * 10 + other) + "000"});
        site.add_call({.serial = serial});
        jobs.push_back({{"serial_no", serial},
                        {"arr_time", "10:00"},
                        {"job_fin_time", "10:30"},
                        {"c_meter", "1234"},
                        {"b_meter", "5678"},
                        {"handle", "토너 교체"},
                        {"confirmer", "김철수"}});
    }
    site.start();

    RunRecorder recorder;
    tavno::TavnoAutomation automation([&recorder](const std::string& line) { recorder.log(line); },
                                      [&recorder](int, bool ok, const std::string& message) {
                                          if (!ok)
                                              std::fprintf(stderr, "row failed: %s\n",
                                                           message.c_str());
                                          recorder.result();
                                      });
    const tavno::ConfigRecord config = {{"login_id", "tech01"},
                                        {"login_password", "bench"},
                                        {"login_url", site.login_url()},
                                        {"call_list_url", site.call_list_url()},
                                        {"slow_mo_ms", 0},
                                        {"default_timeout_ms", 5000},
                                        {"headless", true},
                                        {"dry_run", true}};

    // The user's part of the login, in the browser the automation opened.
    automation.prepare_login_page_and_fill_credentials(config);
    tavno::cdp::Page* page = automation.open_page();
    page->locator("button[type=submit]").click();
    page->locator("a:has-text(\"My Call List\")").first().click();
    automation.save_session_state();

    tavno::RunControl control;
    automation.process_jobs(config, jobs, control);
    automation.close();
    const auto rows = recorder.rows();
    if (static_cast<int>(rows.size()) != row_count) return 1;
    std::cout << nlohmann::json{{"rows", rows}}.dump() << '\n';
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s ROWS\n", argv[0]);
        return 2;
    }
    try {
        return run(std::stoi(argv[1]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
