/*
 * Runs actions that may throw and turns their exceptions into text. Everything rests on
 * failure_of: the ordered walk calls it once for each candidate, the ladder once for each rung at
 * every look and for each pause, and best_effort drops its answer. Both searches gather the
 * reasons into an Outcome, whose summary puts them in one line.
 */
#include "portal/probe.hpp"

#include <cxxabi.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

#include "jobs/value_rules.hpp"

namespace tavno::probe {

namespace {

std::string type_name_of(const std::exception& e) {
    int status = 0;
    // The demangler allocates its result with malloc, hence free as the deleter.
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? name.get() : typeid(e).name();
}

// An error without a text still needs a name the user can pass on.
std::string reason_of(const std::exception& e) {
    return trimmed(e.what()).empty() ? type_name_of(e) : e.what();
}

constexpr const char* kUnknownFailure = "알 수 없는 오류";

// A look at the deadline still gets this long to ask the page: a loaded machine answers slowly.
constexpr int kLeastLookMs = 300;

}  // namespace

std::string Miss::brief() const {
    // Trimmed before the cut, so a reason that begins with a line break does not come out empty:
    // "\ntimeout\nat x" gives "timeout".
    const std::string tidy = trimmed(reason);
    return tidy.substr(0, tidy.find('\n'));
}

std::string Outcome::summary() const {
    std::string text;
    for (const Miss& miss : misses)
        text += (text.empty() ? "" : "; ") + miss.label + " 실패(" + miss.brief() + ")";
    if (winner) text += (text.empty() ? "" : "; ") + *winner + " 성공";
    return text;
}

Outcome first_that_works(const std::vector<Candidate>& candidates,
                         const std::function<void(const Miss&)>& on_miss) {
    Outcome outcome;
    for (const Candidate& candidate : candidates) {
        const std::optional<std::string> failure = failure_of(candidate.attempt);
        if (!failure) {
            outcome.winner = candidate.label;
            return outcome;
        }
        outcome.misses.push_back({candidate.label, *failure});
        // Called outside the probe, so an exception from `on_miss` ends the walk and reaches the
        // caller.
        if (on_miss) on_miss(outcome.misses.back());
    }
    return outcome;
}

Outcome first_ready(const std::vector<Rung>& rungs, const Looking& looking) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(looking.deadline_ms);
    const auto left_ms = [&] {
        return static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
    };
    std::vector<std::string> last_reasons(rungs.size());
    std::size_t looked_at = 0;
    for (;;) {
        for (std::size_t i = 0; i < rungs.size(); ++i) {
            // `looked_at` only grows, so each label is announced once, during the first pass.
            if (i == looked_at) {
                ++looked_at;
                if (looking.on_first_look) looking.on_first_look(rungs[i].label);
            }
            // With 50 ms left, or the deadline passed during this look, a rung still gets 300 ms,
            // so the whole search can outlast its deadline.
            const int look_ms = std::max(left_ms(), kLeastLookMs);
            const std::optional<std::string> failure =
                failure_of([&] { rungs[i].try_now(look_ms); });
            if (failure) {
                last_reasons[i] = *failure;
                continue;
            }
            Outcome outcome{rungs[i].label, {}};
            // The earlier rungs have all just failed in this same look, so their reasons are
            // current.
            for (std::size_t before = 0; before < i; ++before)
                outcome.misses.push_back({rungs[before].label, last_reasons[before]});
            return outcome;
        }
        // Checked after a full look, so even a deadline of 0 tries each rung once. The pause is
        // cut to the time left: with 40 ms to go it lasts 40, not 100.
        const int left = left_ms();
        if (left <= 0 || (looking.give_up && looking.give_up())) break;
        // A page that cannot wait will not bring a rung's element either.
        if (looking.pause && failure_of([&] { looking.pause(std::min(looking.poll_ms, left)); }))
            break;
    }
    Outcome outcome;
    for (std::size_t i = 0; i < rungs.size(); ++i)
        outcome.misses.push_back({rungs[i].label, last_reasons[i]});
    return outcome;
}

// Absorbs every exception, including those meant to end a run, such as SessionExpired; an action
// must not rely on throwing them through here.
std::optional<std::string> failure_of(const std::function<void()>& action) noexcept {
    try {
        action();
        return std::nullopt;
    } catch (const std::exception& e) {
        return reason_of(e);
    } catch (...) {
        return kUnknownFailure;
    }
}

void best_effort(const std::function<void()>& action) noexcept { (void)failure_of(action); }

}  // namespace tavno::probe
