#pragma once

#include <chrono>

namespace tavno::bench {

// Seconds on the steady clock, which is the same clock in every process of this machine: a
// child's milestones can be set against the moment its parent started it.
inline double steady_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace tavno::bench
