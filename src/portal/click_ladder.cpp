/*
 * Lets each rung's element try the click and keeps its latest result in one vector, shared by the
 * look callbacks that write it and the early-end test that reads it. probe::first_ready drives the
 * looks until a rung clicks, the deadline passes or the test ends them.
 */
#include "portal/click_ladder.hpp"

#include <chrono>
#include <stdexcept>

#include "browser/cdp.hpp"

namespace tavno {

namespace {

using Clock = std::chrono::steady_clock;

// Tells when the rungs' last looks show a hidden element on a page that has stopped changing.
class SettledHidden {
  public:
    SettledHidden(const std::vector<cdp::ClickTry>& tries, int settled_ms)
        : tries_(tries), settled_ms_(settled_ms) {}

    // With settled_ms_ at 500 and the same reasons seen since 200 ms, this turns true at the first
    // check from 700 ms on.
    bool reached() {
        bool hidden = false;
        std::string look;
        for (const cdp::ClickTry& tried : tries_) {
            if (!tried.absent && !tried.hidden) return settle_again();
            hidden = hidden || tried.hidden;
            look += tried.reason + '\n';
        }
        // With every element absent, one may still be added to the page, so that state does not
        // count as settled.
        if (!hidden) return settle_again();
        if (look != last_look_) {
            last_look_ = std::move(look);
            since_ = Clock::now();
        }
        return Clock::now() - since_ >= std::chrono::milliseconds(settled_ms_);
    }

  private:
    bool settle_again() {
        // Every rung adds at least a line break to `look`, so the next hidden look differs from
        // the empty string and restarts the clock.
        last_look_.clear();
        return false;
    }

    const std::vector<cdp::ClickTry>& tries_;
    const int settled_ms_;
    std::string last_look_;
    Clock::time_point since_;
};

}  // namespace

LadderClick click_first_ready(cdp::Page& page, const std::vector<ClickRung>& rungs,
                              const LadderLimits& limits,
                              const std::function<void(const std::string&)>& announce) {
    LadderClick click;
    std::vector<cdp::ClickTry> tries(rungs.size());
    std::vector<probe::Rung> looks;
    for (std::size_t i = 0; i < rungs.size(); ++i)
        looks.push_back({rungs[i].label, [&, i](int look_ms) {
                             tries[i] = rungs[i].target.try_click(look_ms);
                             // Throwing is how a look reports a miss; only a rung that pressed
                             // gets past here to set `unconfirmed`.
                             if (!tries[i].pressed) throw std::runtime_error(tries[i].reason);
                             click.unconfirmed = tries[i].unconfirmed;
                         }});
    SettledHidden settled(tries, limits.settled_hidden_ms);
    // A limit of 0 would make reached() true at the first hidden look, so 0 has to switch the test
    // off here.
    const bool may_end_early = limits.settled_hidden_ms > 0;
    click.outcome =
        probe::first_ready(looks, {.deadline_ms = limits.deadline_ms,
                                   .pause = [&](int ms) { page.wait_for_timeout(ms); },
                                   .on_first_look = announce,
                                   .give_up = [&] { return may_end_early && settled.reached(); }});
    if (!click.outcome)
        for (const cdp::ClickTry& tried : tries) click.covered = click.covered || tried.covered;
    return click;
}

}  // namespace tavno
