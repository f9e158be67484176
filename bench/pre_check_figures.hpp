/*
 * Adds the pre-check's timings, set against a run's, to the table.
 */
#pragma once

#include "bench_setup.hpp"
#include "results_table.hpp"

namespace tavno::bench {

void add_pre_check_figures(ResultsTable& table, const BenchSetup& setup);

}  // namespace tavno::bench
