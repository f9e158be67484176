#pragma once
// Where the benchmark programs, the bench sources and the scratch folder of one ./benchmark run
// are.

#include <filesystem>
#include <string>

namespace tavno::bench {

// Alternating runs per side; each figure is the median of these.
inline constexpr int kRuns = 5;

struct BenchSetup {
    std::filesystem::path programs;  // the built benchmark executables
    std::filesystem::path sources;   // bench/ of the source tree: pages, the reference script
    std::filesystem::path scratch;   // removed when the run ends

    std::string program(const std::string& name) const { return (programs / name).string(); }
};

}  // namespace tavno::bench
