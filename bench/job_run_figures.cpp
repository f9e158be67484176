// The job run against the test portal: where a row's time goes, step by step, and what is left of
// it beyond the fixed waits the run must make.

#include "job_run_figures.hpp"

#include <cstdio>
#include <map>

#include <nlohmann/json.hpp>

#include "child_process.hpp"

namespace tavno::bench {

namespace {

// In the order a row takes them.
constexpr const char* kSteps[] = {"menu",      "search", "form",   "signature",
                                  "read-back", "save 1", "save 2", "completion"};
// A row's own cost may come to this share of its fixed waits.
constexpr double kOwnShareGoal = 0.05;
// A row whose selects match only by value costs what a row whose labels match does, up to the
// noise between runs.
constexpr double kByValueGoal = 1.05;
// A row whose save and completion buttons are hidden, reached only by the ladders' script, costs
// little more than a row whose buttons show.
constexpr double kHiddenButtonsGoal = 1.2;

struct StepSamples {
    std::vector<double> total, waits, own;
};

}  // namespace

void add_job_run_figures(ResultsTable& table, const BenchSetup& setup) {
    const int rows_per_kind = setup.runs();
    std::fprintf(stderr, "job run: %d rows of each kind\n", rows_per_kind);
    const auto figures = nlohmann::json::parse(
        run_child({setup.program("tavno_job_run_bench"), std::to_string(rows_per_kind)}).output);

    std::map<std::string, StepSamples> steps;  // rows whose labels match
    std::map<std::string, StepSamples> rows;   // by kind: the whole row
    for (const auto& row : figures["rows"]) {
        StepSamples& whole = rows[row["kind"]];
        double total = 0, waits = 0;
        for (const auto& [name, step] : row["steps"].items()) {
            total += step["total_ms"].get<double>();
            waits += step["waits_ms"].get<double>();
            if (row["kind"] != "label") continue;
            StepSamples& samples = steps[name];
            samples.total.push_back(step["total_ms"]);
            samples.waits.push_back(step["waits_ms"]);
            samples.own.push_back(step["total_ms"].get<double>() - step["waits_ms"].get<double>());
        }
        whole.total.push_back(total);
        whole.waits.push_back(waits);
        whole.own.push_back(total - waits);
    }

    table.section("Job run on the test portal, one row (labels match), step by step: own cost");
    for (const char* name : kSteps) {
        const StepSamples& step = steps[name];
        if (step.own.empty()) continue;
        char figure[96];
        std::snprintf(figure, sizeof figure, "%s (of %.0f ms; fixed waits %.0f ms)", name,
                      median(step.total), median(step.waits));
        table.add(figure, Unit::milliseconds, step.own);
    }
    const StepSamples& label = rows["label"];
    const StepSamples& value = rows["value"];
    const StepSamples& hidden = rows["hidden"];
    table.section("Job run on the test portal, one row: search, form, 2 saves, completion");
    table.add("row whose labels match: total", Unit::milliseconds, label.total);
    table.add("row whose labels match: fixed waits", Unit::milliseconds, label.waits);
    char own[64], goal[32];
    const double share = median(label.own) / median(label.waits);
    std::snprintf(own, sizeof own, "%.0f ms = %.1f%%", median(label.own), share * 100);
    std::snprintf(goal, sizeof goal, "≤ %.0f%% waits", kOwnShareGoal * 100);
    table.add_derived("row whose labels match: own cost against its fixed waits", own, goal,
                      share <= kOwnShareGoal);
    table.add("row whose selects match only by value: total, against a label row",
              Unit::milliseconds, value.total, label.total, Goal{kByValueGoal});
    table.add("row whose save and completion buttons are hidden: total, against a label row",
              Unit::milliseconds, hidden.total, label.total, Goal{kHiddenButtonsGoal});

    const auto& check = figures["check"];
    const double check_rows = check["rows"].get<double>();
    const double check_own = check["total_ms"].get<double>() - check["waits_ms"].get<double>();
    table.section("Job run: the check pass after the last row (once per run)");
    char check_figure[96];
    std::snprintf(check_figure, sizeof check_figure,
                  "check pass over %.0f rows: own cost per row (of %.0f ms in all)", check_rows,
                  check["total_ms"].get<double>());
    table.add(check_figure, Unit::milliseconds, {check_own / check_rows});
}

}  // namespace tavno::bench
