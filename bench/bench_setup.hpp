#pragma once
// Where the benchmark programs, the bench sources and the scratch folder of one ./benchmark run
// are, and how large a run it is.

#include <filesystem>
#include <string>

namespace tavno::bench {

// Alternating runs per side; each figure is the median of these.
inline constexpr int kRuns = 5;

struct BenchSetup {
    std::filesystem::path programs;  // the built benchmark executables
    std::filesystem::path sources;   // bench/ of the source tree: pages, the reference script
    std::filesystem::path scratch;   // removed when the run ends
    // Each of our programs once at its smallest sizes and no reference at all: not a measurement,
    // only proof that every block still runs to its end (./test runs it so).
    bool smoke = false;

    std::string program(const std::string& name) const { return (programs / name).string(); }
    int runs() const { return smoke ? 1 : kRuns; }
    // A size of a block: the one its figures are measured at, or the smoke run's.
    int size(int measured, int smallest) const { return smoke ? smallest : measured; }
};

}  // namespace tavno::bench
