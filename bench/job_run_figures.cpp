// The job run against the test portal: what one row costs beyond the waits it must make.

#include "job_run_figures.hpp"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "child_process.hpp"

namespace tavno::bench {

void add_job_run_figures(ResultsTable& table, const BenchSetup& setup) {
    std::fprintf(stderr, "job run: %d rows\n", kRuns);
    const auto figures = nlohmann::json::parse(
        run_child({setup.program("tavno_job_run_bench"), std::to_string(kRuns)}).output);

    std::vector<double> totals, waits, own_cost;
    for (const auto& row : figures["rows"]) {
        totals.push_back(row["total_ms"]);
        waits.push_back(row["waits_ms"]);
        own_cost.push_back(row["total_ms"].get<double>() - row["waits_ms"].get<double>());
    }
    table.section("Job run on the test portal, one row (search, form, 2 saves, completion)");
    table.add("total", Unit::milliseconds, totals);
    table.add("the run's fixed waits (counted from the row's log lines)", Unit::milliseconds,
              waits);
    table.add("own cost (total - waits) against those waits", Unit::milliseconds, own_cost, waits);
}

}  // namespace tavno::bench
