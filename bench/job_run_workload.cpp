// The job run on the test portal, row by row and step by step: how long each step of a row
// takes, and how much of that is the run's fixed waits. The steps and their waits are read off
// the run's own log lines, so the run itself is measured exactly as it runs for the user.
//
// Rows take turns between a form whose selects show the row's texts as option labels, one whose
// labels differ from the texts (only the option values match), and one whose save and completion
// buttons are in the page but hidden, so that every rung of their ladders misses and the script
// presses them. The check pass after the last row is measured once per run.
//
// Prints one JSON line: {"rows": [{"kind": "label"|"value"|"hidden", "steps": {STEP: {"total_ms":
// …, "waits_ms": …}, …}}, …], "check": {"total_ms": …, "waits_ms": …, "rows": N}}.
//
//   tavno_job_run_bench ROWS_PER_KIND

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "browser/cdp.hpp"
#include "portal/tavno_automation.hpp"
#include "portal_login.hpp"
#include "portal_site.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// The fixed waits: one second after each menu click, after Start Work and after each accepted
// dialog (each announced by its "대기 1초" line just before it), 700 ms after a "more" press, and
// 400 ms after each turn of the wheel while a list is searched or loaded.
constexpr double kLoggedWaitMs = 1000;
constexpr double kMorePressMs = 700;
constexpr double kWheelSettleMs = 400;
constexpr double kWheelStep = 1200;
constexpr int kStallScrolls = 2;

struct Event {
    Clock::time_point at;
    std::string line;  // empty for a row's result
};

struct StepTime {
    double total_ms = 0;
    double waits_ms = 0;
};

bool has(const std::string& line, const char* part) { return line.find(part) != std::string::npos; }

// Which step a logged fixed wait belongs to, by its reason.
std::string step_of_wait(const std::string& line) {
    if (has(line, "메뉴")) return "menu";
    if (has(line, "Start Work")) return "search";
    if (has(line, "1회차")) return "save 1";
    if (has(line, "2회차")) return "save 2";
    if (has(line, "완료 알림")) return "completion";
    return "other";
}

// A line reports the work done since the line before it (or since the end of the fixed wait that
// line announced); this is the step that work belongs to. Steps that begin without a line of their
// own (the search, the signature's text mode) are therefore counted in full, and the moment a
// fixed wait ends is taken as its announced length after its line.
class StepTracker {
  public:
    std::string step_ending_at(const std::string& line) {
        if (line.empty() || has(line, "완료 버튼") || has(line, "] 확인 필요"))
            return phase_ = "completion";
        if (line.starts_with("대기 1초")) return step_of_wait(line);
        if (has(line, "메뉴 클릭")) return "menu";
        if (has(line, "시리얼") || has(line, "더보기")) return "search";
        if (has(line, "고객서명 확인자 입력:") || has(line, "클릭 시도(1/2)")) {
            phase_ = "save 1";
            return "signature";
        }
        if (has(line, "클릭 시도(2/2)")) return phase_ = "save 2";
        if (line.starts_with("입력 확인")) return "read-back";
        if (has(line, "입력: ") || has(line, "선택") || has(line, "첨부파일") ||
            has(line, "입력 실패"))
            return "form";
        if (has(line, "알림창") || has(line, "클릭 완료(") || has(line, "입력/저장(2회)"))
            return phase_;
        return "other";
    }

  private:
    std::string phase_ = "other";
};

class RunRecorder {
  public:
    void log(const std::string& line) {
        std::lock_guard lock(mutex_);
        events_.push_back({Clock::now(), line});
    }
    void result() { log({}); }

    // Each row runs from its "[n] 작업 시작" line to its result.
    nlohmann::json rows(const std::vector<std::string>& kinds) const {
        static const std::regex searched(R"(\(스크롤 탐색 (\d+)회\))");
        std::lock_guard lock(mutex_);
        nlohmann::json rows = nlohmann::json::array();
        for (size_t i = 0; i < events_.size(); ++i) {
            if (!has(events_[i].line, "] 작업 시작: ")) continue;
            std::map<std::string, StepTime> steps;
            StepTracker tracker;
            int mores = 0;
            size_t j = i + 1;
            double wait_left = 0;
            std::string wait_step;
            for (; j < events_.size(); ++j) {
                const Event& before = events_[j - 1];
                const Event& event = events_[j];
                double span = ms_between(before.at, event.at);
                // A dialog may be logged while a fixed wait runs: the wait goes on past its line.
                if (before.line.starts_with("대기 1초")) {
                    wait_left = kLoggedWaitMs;
                    wait_step = step_of_wait(before.line);
                } else if (before.line == "리스트 더보기 클릭") {
                    wait_left = kMorePressMs;
                    wait_step = "search";
                }
                if (const double waited = std::min(wait_left, span); waited > 0) {
                    steps[wait_step].total_ms += waited;
                    steps[wait_step].waits_ms += waited;
                    span -= waited;
                    wait_left -= waited;
                }
                const std::string step = tracker.step_ending_at(event.line);
                if (step == "other")
                    std::fprintf(stderr, "job run: line of no step: %s\n", event.line.c_str());
                steps[step].total_ms += span;
                if (event.line == "리스트 더보기 클릭") ++mores;
                std::smatch found;
                // Every search attempt but the last one pressed "more" or turned the wheel.
                if (std::regex_search(event.line, found, searched))
                    steps["search"].waits_ms += (std::stoi(found[1]) - 1 - mores) * kWheelSettleMs;
                if (event.line.empty()) break;
            }
            nlohmann::json row = {{"kind", kinds.at(rows.size())}, {"steps", nlohmann::json{}}};
            for (const auto& [name, time] : steps)
                row["steps"][name] = {{"total_ms", time.total_ms}, {"waits_ms", time.waits_ms}};
            rows.push_back(row);
            i = j;
        }
        return rows;
    }

    // From "완료 확인 시작" to "완료 확인 끝"; its wheel settles are counted from how far the list
    // was scrolled: one turn per wheel step moved, then the turns at the end that moved nothing.
    nlohmann::json check_pass(double scrolled_to_px) const {
        std::lock_guard lock(mutex_);
        Clock::time_point start{};
        int mores = 0;
        for (const Event& event : events_) {
            if (event.line.starts_with("완료 확인 시작")) start = event.at;
            if (event.line == "리스트 더보기 클릭" && start != Clock::time_point{}) ++mores;
            if (event.line.starts_with("완료 확인 끝")) {
                const double turns = std::ceil(scrolled_to_px / kWheelStep) + kStallScrolls;
                return {{"total_ms", ms_between(start, event.at)},
                        {"waits_ms", turns * kWheelSettleMs + mores * kMorePressMs}};
            }
        }
        throw std::runtime_error("the run made no check pass");
    }

  private:
    static double ms_between(Clock::time_point from, Clock::time_point to) {
        return std::chrono::duration<double, std::milli>(to - from).count();
    }

    mutable std::mutex mutex_;
    std::vector<Event> events_;
};

// Marks each row's result in the recorder's timeline; a failed row spoils the measurement.
class ResultWatch : public tavno::RunObserver {
  public:
    explicit ResultWatch(RunRecorder& recorder) : recorder_(recorder) {}
    void row_started(const tavno::RunRow&) override {}
    void row_finished(const tavno::RunRow&, const tavno::RowResult& result) override {
        if (result.kind != tavno::ResultKind::succeeded) {
            std::fprintf(stderr, "row failed: %s\n", tavno::result_words(result).c_str());
            failed = true;
        }
        recorder_.result();
    }
    std::optional<std::filesystem::path> evidence_path(const tavno::RunRow&) override {
        return std::nullopt;
    }

    bool failed = false;

  private:
    RunRecorder& recorder_;
};

int run(int rows_per_kind) {
    tavno::testing::PortalSite site;
    site.set_list({.page_size = 0});
    std::vector<tavno::JobRecord> jobs;
    std::vector<std::string> kinds;
    constexpr int kinds_of_row = 3;
    for (int i = 1; i <= kinds_of_row * rows_per_kind; ++i) {
        char serial[16];
        std::snprintf(serial, sizeof serial, "JR%06d", i);
        // A few other calls before each one, as on a working day's list.
        for (int other = 0; other < 5; ++other)
            site.add_call({.serial = "OT" + std::to_string(i * 10 + other) + "000"});
        const bool by_value = i % kinds_of_row == 2;
        const bool hidden = i % kinds_of_row == 0;
        site.add_call({.serial = serial,
                       .option_values_only = by_value,
                       .save_button_hidden = hidden,
                       .complete_button_hidden = hidden});
        kinds.push_back(by_value ? "value" : hidden ? "hidden" : "label");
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
    tavno::TavnoAutomation automation([&recorder](const std::string& line) { recorder.log(line); });
    const tavno::ConfigRecord config = tavno::bench::portal_settings(site);
    tavno::bench::log_in_and_save_session(automation, config);

    tavno::RunControl control;
    ResultWatch results(recorder);
    automation.process_jobs(config, tavno::bench::run_rows(jobs), control, results);
    const double scrolled_to = automation.open_page()->evaluate("window.scrollY").get<double>();
    automation.close();
    const auto rows = recorder.rows(kinds);
    if (results.failed || rows.size() != jobs.size()) return 1;
    nlohmann::json check = recorder.check_pass(scrolled_to);
    check["rows"] = jobs.size();
    std::cout << nlohmann::json{{"rows", rows}, {"check", check}}.dump() << '\n';
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s ROWS_PER_KIND\n", argv[0]);
        return 2;
    }
    try {
        return run(std::stoi(argv[1]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
