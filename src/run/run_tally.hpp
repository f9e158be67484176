#pragma once
// How far a run has come: each of its rows' latest result in the one tally every count uses, the
// time of each row at its first result, and when the run began and ended. The worker counts; the
// window reads at every pump, under a lock held only while counting, and never waits for a row.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

#include "jobs/result_tally.hpp"
#include "jobs/row_result.hpp"
#include "run/run_progress.hpp"

namespace tavno {

class RunTally {
  public:
    RunTally(std::size_t rows, bool pre_check);

    void began();
    void ended();
    // The result of the run's row at `index`. A row reported again (the check of the list after
    // the rows) counts by its latest result; its time counts at its first.
    void count(std::size_t index, const RowResult& result);

    // Before the run began, nothing is counted yet; once it ended, the time is its whole duration.
    RunProgress progress() const;
    // The latest result of each row reported, in the run's order; rows never reached are not
    // among them.
    std::vector<RowResult> results() const;

  private:
    using Clock = std::chrono::steady_clock;

    const bool pre_check_;
    std::atomic<Clock::rep> began_{0};
    std::atomic<Clock::rep> ended_{0};

    mutable std::mutex mutex_;
    // Per row: its latest result; absent before its first.
    std::vector<std::optional<RowResult>> latest_;
    int done_ = 0;
    OutcomeTally counts_;
    double seconds_done_ = 0;
};

}  // namespace tavno
