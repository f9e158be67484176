#pragma once
// Probing the portal's pages: candidates tried in order until one works, ladders whose rungs are
// looked at together until one deadline, and single tries whose failure a step absorbs. The reason
// of every failed try is kept, so that a step can say what it could not do instead of losing it.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavno::probe {

// One way of doing a step: its name in logs and error texts, and the try, which throws when this
// way does not work.
struct Candidate {
    std::string label;
    std::function<void()> attempt;
};

// A candidate that did not work, and why: the error's text, or its type when the text is blank.
struct Miss {
    std::string label;
    std::string reason;

    // The reason's first line, trimmed: what a one-line log or summary shows.
    std::string brief() const;
};

// What trying candidates in order came to.
struct Outcome {
    // The label of the candidate that worked; none when every one failed.
    std::optional<std::string> winner;
    // The candidates tried before it (all of them when none worked), in order.
    std::vector<Miss> misses;

    explicit operator bool() const { return winner.has_value(); }
    // Every candidate tried, in one line: "a 실패(reason); b 실패(reason); c 성공", each reason
    // in brief.
    std::string summary() const;
};

// Tries the candidates in order and stops at the first that works. `on_miss` hears each failure
// as it happens, before the next candidate is tried.
Outcome first_that_works(const std::vector<Candidate>& candidates,
                         const std::function<void(const Miss&)>& on_miss = {});

// One rung of a ladder whose rungs are looked at together: a try that does not wait for its
// element and throws why it cannot act now. `look_ms` bounds the try's calls to the page.
struct Rung {
    std::string label;
    std::function<void(int look_ms)> try_now;
};

// How a ladder of rungs looks: `pause` waits between two looks (a page wait, so that the page's
// dialogs are heard meanwhile); `on_first_look` hears each rung's label just before its first try.
struct Looking {
    int deadline_ms = 0;
    int poll_ms = 100;
    std::function<void(int ms)> pause;
    std::function<void(const std::string&)> on_first_look;
    // Asked after each look at which no rung acted: true ends the looking before the deadline,
    // for a caller that can tell its rungs will not change by waiting.
    std::function<bool()> give_up;
};

// Looks at every rung in order, every `poll_ms`, until one acts or the deadline has passed; a
// ladder whose rungs all fail costs one deadline, not the sum of theirs. A rung that cannot act
// holds up none after it, and a rung earlier in the order wins over a later one that could act at
// the same look. The misses are the rungs before the winner (all of them when none acted), each
// with the reason of its last try. `give_up` may end it before the deadline.
Outcome first_ready(const std::vector<Rung>& rungs, const Looking& looking);

// The reason `action` failed, or none when it worked.
std::optional<std::string> failure_of(const std::function<void()>& action) noexcept;

// For steps whose failure changes nothing (a scroll into view, a pause): runs `action` and lets a
// failure go.
void best_effort(const std::function<void()>& action) noexcept;

}  // namespace tavno::probe
