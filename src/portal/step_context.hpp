#pragma once
// What every step of a run is handed: the open page, the log, the page's dialogs and the window's
// request to end the run. The session builds it while it holds its lock, so a step never needs
// the session itself.

#include <chrono>
#include <cmath>
#include <functional>
#include <string>

#include "portal/run_interruptions.hpp"

namespace tavno::cdp {
class Page;
}  // namespace tavno::cdp

namespace tavno {

using Logger = std::function<void(const std::string&)>;

// "12.3": the seconds since `start`, as the log's lines about a whole pass give them.
inline std::string seconds_since(std::chrono::steady_clock::time_point start) {
    const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
    const long long tenths = std::llround(taken.count() * 10);
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

class Dialogs;

struct StepContext {
    cdp::Page& page;
    const Logger& log;
    Dialogs& dialogs;
    // Whether the window asked the run to end; closing the window for good asks the same.
    std::function<bool()> abort_requested;
    // Whether the browser went away (closed by hand, crashed): every page step fails from then on.
    std::function<bool()> browser_lost;
    // "[n] " while a run's row is in hand, for the lines a step logs about the row as a whole
    // rather than about its own doings; empty outside a row.
    std::string log_prefix{};

    // Throws once the window asked the run to end. Steps call it only where leaving the portal as
    // it stands is safe: never between a click and the dialog it raises.
    void step_boundary() const {
        if (abort_requested()) throw RunAborted();
    }
};

}  // namespace tavno
