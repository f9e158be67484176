// The window: start-up against the floor of any Qt program, and the job table at 10,000 rows.

#include "window_figures.hpp"

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "child_process.hpp"

namespace tavno::bench {

namespace {

constexpr int kTableRows = 10000;

struct StartUp {
    std::vector<double> first_paint_ms, idle_rss_mib, idle_anonymous_mib;

    void add(const ChildRun& run) {
        const auto figures = nlohmann::json::parse(run.output);
        first_paint_ms.push_back((figures["first_paint_s"].get<double>() - run.spawned_at_s) *
                                 1000);
        idle_rss_mib.push_back(figures["idle_rss_kib"].get<double>() / 1024);
        idle_anonymous_mib.push_back(figures["idle_anonymous_kib"].get<double>() / 1024);
    }
};

}  // namespace

void add_window_figures(ResultsTable& table, const BenchSetup& setup) {
    StartUp ours, minimal, korean;
    std::vector<double> refresh, pump, stall;
    const std::string table_rows = std::to_string(setup.size(kTableRows, 50));
    for (int run = 0; run < setup.runs(); ++run) {
        std::fprintf(stderr, "window: run %d of %d\n", run + 1, setup.runs());
        ours.add(run_child({setup.program("tavno_window_bench"), "start"}));
        minimal.add(run_child({setup.program("tavno_minimal_window")}));
        korean.add(run_child({setup.program("tavno_minimal_window"), "korean"}));
        const auto table_figures = nlohmann::json::parse(
            run_child({setup.program("tavno_window_bench"), "table", table_rows}).output);
        refresh.push_back(table_figures["refresh_ms"]);
        pump.push_back(table_figures["pump_ms"]);
        stall.push_back(table_figures["stall_ms"]);
    }
    table.section("Window, offscreen (reference: a Qt program showing one empty window)");
    table.add("start to first paint", Unit::milliseconds, ours.first_paint_ms,
              minimal.first_paint_ms, Goal{1.5});
    table.add("resident memory when idle", Unit::mebibytes, ours.idle_rss_mib, minimal.idle_rss_mib,
              Goal{1.3});
    // What the two figures above are made of: what showing any Korean text costs the empty window
    // (its font found, loaded, shaped and drawn), and how much of the memory is the process's own
    // rather than pages of mapped files (code, fonts) shared with others and dropped at will.
    table.add("one Korean line, not empty: start to first paint", Unit::milliseconds,
              korean.first_paint_ms, minimal.first_paint_ms);
    table.add("one Korean line, not empty: idle resident memory", Unit::mebibytes,
              korean.idle_rss_mib, minimal.idle_rss_mib);
    table.add("idle resident memory without mapped files", Unit::mebibytes, ours.idle_anonymous_mib,
              minimal.idle_anonymous_mib);
    table.add("10,000 rows: one _refresh_jobs_tree and its repaint", Unit::milliseconds, refresh);
    table.add("10,000 rows: one pump applying 10,000 results, and its repaint", Unit::milliseconds,
              pump, {}, Goal{50});
    table.add("10,000 rows: longest loop stall, a run reporting 1,000 rows/s", Unit::milliseconds,
              stall);
}

}  // namespace tavno::bench
