#pragma once
// What the window shows of a run: where it stands and how far it has come. Its rows are counted
// by each one's latest result in the one tally every count uses (jobs/result_tally), so the band
// says during the run what it will say at the end.

#include <chrono>
#include <optional>

#include "jobs/result_tally.hpp"

namespace tavno {

// None, waiting behind other browser work, taking its rows, or asked to end and not ended yet.
enum class RunState { idle, queued, running, stopping };

struct RunProgress {
    int done = 0;  // rows with a result
    int rows = 0;  // rows the run takes
    OutcomeTally counts;
    std::chrono::seconds elapsed{0};
    // The mean time of the rows done so far; absent before the first is done.
    std::optional<double> seconds_per_row;
    // Its rows passed or had a problem rather than succeeded or failed.
    bool pre_check = false;
};

}  // namespace tavno
