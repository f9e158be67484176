// The pre-check against a run of the same rows on the test portal: its share of the run's time,
// and that the portal saw nothing of it.

#include "pre_check_figures.hpp"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "child_process.hpp"

namespace tavno::bench {

namespace {

// A day's list, checked before it runs.
constexpr int kRows = 50;
// The pre-check may take at most this share of the run's time.
constexpr double kShareGoal = 0.25;

}  // namespace

void add_pre_check_figures(ResultsTable& table, const BenchSetup& setup) {
    const int rows = setup.size(kRows, 1);
    std::fprintf(stderr, "pre-check: %d rows, then a run of them\n", rows);
    const auto figures = nlohmann::json::parse(
        run_child({setup.program("tavno_pre_check_bench"), std::to_string(rows)}).output);
    const double pre_check = figures["pre_check_s"];
    const double run = figures["run_s"];
    const int touched = figures["touched"];

    char title[96];
    std::snprintf(title, sizeof title, "Pre-check of %d rows against a run of the same rows (once)",
                  rows);
    table.section(title);
    table.add("pre-check: total", Unit::seconds, {pre_check});
    table.add("run: total", Unit::seconds, {run});
    char share[48], goal[32];
    std::snprintf(share, sizeof share, "%.1f%%", pre_check / run * 100);
    std::snprintf(goal, sizeof goal, "≤ %.0f%%", kShareGoal * 100);
    table.add_derived("pre-check's share of the run's time", share, goal,
                      pre_check <= kShareGoal * run);
    table.add_derived("forms opened, saves and completions during the pre-check",
                      std::to_string(touched), "0", touched == 0);
}

}  // namespace tavno::bench
