// The pre-check against a run of the same rows on the test portal: how long each takes, from the
// browser on the call list to the last row's result, and what the portal saw of the pre-check.
//
// Prints one JSON line: {"rows": N, "pre_check_s": …, "run_s": …, "touched": …}, where touched
// counts the forms opened, saves and completions the portal received during the pre-check.
//
//   tavno_pre_check_bench ROWS

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "jobs/row_check.hpp"
#include "portal/pre_check.hpp"
#include "portal/tavno_automation.hpp"
#include "portal_login.hpp"
#include "portal_site.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Every row of this list is good, so each must end as `expected`: the pre-check passes it and the
// run completes it. Any other end spoils the measurement.
class EndsAs : public tavno::RunObserver {
  public:
    explicit EndsAs(tavno::ResultKind expected) : expected_(expected) {}
    void row_started(const tavno::RunRow&) override {}
    void row_finished(const tavno::RunRow&, const tavno::RowResult& result) override {
        if (result.kind != expected_) {
            std::fprintf(stderr, "row ended otherwise than expected: %s\n",
                         tavno::result_words(result).c_str());
            failed = true;
        }
    }
    std::optional<std::filesystem::path> evidence_path(const tavno::RunRow&) override {
        return std::nullopt;
    }
    bool failed = false;

  private:
    tavno::ResultKind expected_;
};

int touched(const tavno::testing::PortalSite& site) {
    int count = 0;
    for (const auto& call : site.calls()) count += call.form_opens + call.saves + call.completions;
    return count;
}

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

int run(int row_count) {
    tavno::testing::PortalSite site;
    site.set_list({.page_size = 0});
    std::vector<tavno::JobRecord> jobs;
    for (int i = 1; i <= row_count; ++i) {
        char serial[16];
        std::snprintf(serial, sizeof serial, "PC%06d", i);
        // A few other calls before each one, as on a working day's list.
        for (int other = 0; other < 5; ++other)
            site.add_call({.serial = "OT" + std::to_string(i * 10 + other) + "000"});
        site.add_call({.serial = serial});
        jobs.push_back(tavno::normalize_job({{"serial_no", serial},
                                             {"arr_time", "10:00"},
                                             {"job_fin_time", "10:30"},
                                             {"c_meter", "1234"},
                                             {"b_meter", "5678"},
                                             {"handle", "토너 교체"},
                                             {"confirmer", "김철수"}}));
    }
    site.start();

    tavno::TavnoAutomation automation([](const std::string&) {});
    const tavno::ConfigRecord config = tavno::bench::portal_settings(site);
    tavno::bench::log_in_and_save_session(automation, config);

    tavno::RunControl control;
    EndsAs checked(tavno::ResultKind::pre_check_passed);
    // The rows' own checks belong to the pre-check's time: the run reads its files then too.
    const auto pre_check_started = Clock::now();
    const auto same_serial = tavno::rows_with_same_serial(jobs);
    const std::vector<tavno::RunRow> taken = tavno::bench::run_rows(jobs);
    std::vector<tavno::RowToCheck> rows;
    for (size_t i = 0; i < jobs.size(); ++i) {
        tavno::RowToCheck row{taken[i], tavno::row_problems(jobs[i])};
        if (!same_serial[i].empty()) row.problems.push_back("same serial");
        rows.push_back(std::move(row));
    }
    automation.pre_check(config, rows, control, checked);
    const double pre_check_s = seconds_since(pre_check_started);
    const int touched_by_check = touched(site);

    EndsAs ran(tavno::ResultKind::succeeded);
    const auto run_started = Clock::now();
    automation.process_jobs(config, tavno::bench::run_rows(jobs), control, ran);
    const double run_s = seconds_since(run_started);
    automation.close();
    if (checked.failed || ran.failed) return 1;
    std::cout << nlohmann::json{{"rows", row_count},
                                {"pre_check_s", pre_check_s},
                                {"run_s", run_s},
                                {"touched", touched_by_check}}
                     .dump()
              << '\n';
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
