#pragma once
// What the window shows of a run: where it stands and how far it has come. A row counts as a
// success when its result starts with "성공", a success that asks for a check included: the call
// was completed. Everything else a row can end with (a failure, a row to check) counts as a
// failure, since it needs the user.

#include <chrono>
#include <optional>

namespace tavno {

// None, waiting behind other browser work, taking its rows, or asked to end and not ended yet.
enum class RunState { idle, queued, running, stopping };

struct RunProgress {
    int done = 0;  // rows with a result
    int rows = 0;  // rows the run takes
    int succeeded = 0;
    int failed = 0;
    std::chrono::seconds elapsed{0};
    // The mean time of the rows done so far; absent before the first is done.
    std::optional<double> seconds_per_row;
};

}  // namespace tavno
