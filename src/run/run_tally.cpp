/*
 * Keeps a run's counts by each row's latest result: count updates them, and progress and results
 * copy them out under the same mutex. The begin and end times are atomics outside that lock, where
 * zero means not set yet.
 */
#include "run/run_tally.hpp"

namespace tavno {

RunTally::RunTally(std::size_t rows, bool pre_check) : pre_check_(pre_check), latest_(rows) {}

void RunTally::began() { began_ = Clock::now().time_since_epoch().count(); }

void RunTally::ended() { ended_ = Clock::now().time_since_epoch().count(); }

void RunTally::count(std::size_t index, const RowResult& result) {
    std::lock_guard lock(mutex_);
    std::optional<RowResult>& latest = latest_.at(index);
    // The old result leaves the counts before the new one enters. A row first reported at 12
    // seconds and then again keeps done_ at 1 and seconds_done_ at 12; only its outcome changes.
    if (latest) {
        counts_.remove(*latest);
    } else {
        ++done_;
        seconds_done_ += result.seconds;
    }
    latest = result;
    counts_.add(result);
}

RunProgress RunTally::progress() const {
    RunProgress progress;
    progress.rows = static_cast<int>(latest_.size());
    progress.pre_check = pre_check_;
    const Clock::rep began = began_;
    if (began == 0) return progress;
    const Clock::rep ended = ended_;
    const Clock::time_point until =
        ended != 0 ? Clock::time_point(Clock::duration(ended)) : Clock::now();
    progress.elapsed = std::chrono::duration_cast<std::chrono::seconds>(
        until - Clock::time_point(Clock::duration(began)));
    std::lock_guard lock(mutex_);
    progress.done = done_;
    progress.counts = counts_;
    // The guard avoids dividing by zero; two rows of 10 and 20 seconds give 15.
    if (done_ > 0) progress.seconds_per_row = seconds_done_ / done_;
    return progress;
}

std::vector<RowResult> RunTally::results() const {
    std::lock_guard lock(mutex_);
    std::vector<RowResult> results;
    for (const std::optional<RowResult>& result : latest_)
        if (result) results.push_back(*result);
    return results;
}

}  // namespace tavno
