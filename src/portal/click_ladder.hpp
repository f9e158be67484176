#pragma once
// Ladders of clicks: the rungs are elements that may each take the click, looked at together until
// one deadline, so that a rung whose element is absent, hidden or covered holds up none after it.

#include <functional>
#include <string>
#include <vector>

#include "browser/locator.hpp"
#include "portal/probe.hpp"

namespace tavno::cdp {
class Page;
}  // namespace tavno::cdp

namespace tavno {

struct ClickRung {
    std::string label;
    cdp::Locator target;
};

struct LadderClick {
    // The winner is the rung whose click reached the page; the misses are the rungs before it.
    probe::Outcome outcome;
    // The winner's mouse events went out but the page had not taken them in within their limit:
    // the press stands and its answer may still come.
    bool unconfirmed = false;
    // When no rung clicked: the last look found a rung's element under another element.
    bool covered = false;
};

struct LadderLimits {
    int deadline_ms = 0;
    // For a ladder with a script behind it that can press a hidden element: once a rung found its
    // element in the page but hidden, every other rung's element absent or hidden, and the looks
    // have shown the same for this long, the page has settled and waiting will not show the
    // element; the ladder ends early. 0: look until the deadline.
    int settled_hidden_ms = 0;
};

// Clicks the first rung, in order, whose element can take a click at one of the looks; one look
// every 100 ms until the deadline. `announce` hears each rung's label before its first look.
LadderClick click_first_ready(cdp::Page& page, const std::vector<ClickRung>& rungs,
                              const LadderLimits& limits,
                              const std::function<void(const std::string&)>& announce = {});

}  // namespace tavno
