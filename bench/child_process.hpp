#pragma once
// Every measured program runs in a process of its own, so that its peak memory is its own and
// one side never warms the other's caches inside one address space.

#include <string>
#include <vector>

namespace tavno::bench {

struct ChildRun {
    double seconds = 0;       // from just before the spawn until the child was reaped
    double spawned_at_s = 0;  // steady clock, for children that time their own milestones
    std::string output;       // everything it wrote to standard output
};

// Runs argv[0] (looked up in PATH) with the arguments; throws when it fails to start or does
// not exit with status 0.
ChildRun run_child(const std::vector<std::string>& argv);

struct MeasuredRun {
    double seconds = 0;
    long peak_kib = 0;
};

// A spawned child shares its parent's pages until it executes its program, and Linux counts
// the parent's peak as the child's. So a child whose peak memory matters is started by a fresh,
// small process: tavno_bench itself, run as `tavno_bench measure COMMAND...`.
MeasuredRun run_measured(const std::string& measurer, const std::vector<std::string>& argv);

// `tavno_bench measure`: runs the command and prints {"seconds": …, "peak_kib": …}.
int measure_command(const std::vector<std::string>& argv);

}  // namespace tavno::bench
