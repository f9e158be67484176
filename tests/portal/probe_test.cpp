/*
 * Checks the probing helpers with small lambdas that record their calls and throw on demand, so no
 * browser is needed. The first tests try candidates one after another through first_that_works()
 * and single actions through failure_of() and best_effort(). The later ones drive first_ready(),
 * which looks at its rungs in repeated rounds until one acts, the deadline passes or the caller
 * gives up. The Korean summaries are compared word for word, so new wording there must be matched
 * here.
 */
#include "portal/probe.hpp"

#include <chrono>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using namespace tavno::probe;

namespace {

// The expected reason spells out this type with its anonymous namespace, so renaming or moving it
// changes what the first test must expect.
struct NamelessError : std::exception {
    // Blank but not empty: a check for an empty string alone would let these spaces through as the
    // reason.
    const char* what() const noexcept override { return "  "; }
};

// A candidate that records its turn and then works or throws `failure`.
Candidate step(const std::string& label, std::vector<std::string>& trail,
               std::function<void()> failure = {}) {
    // `trail` is held by reference and must outlive the candidate; `label` and `failure` are
    // copied, since they may be gone when it runs. The label is recorded before the throw, so
    // failed turns show up too.
    return {label, [&trail, label, failure] {
                trail.push_back(label);
                if (failure) failure();
            }};
}

}  // namespace

TEST(Probe, StopsAtTheFirstCandidateThatWorksAndKeepsWhyTheOthersFailed) {
    std::vector<std::string> trail;
    std::vector<std::string> heard;
    const Outcome outcome = first_that_works(
        {step("a", trail, [] { throw std::runtime_error("첫 줄\n둘째 줄"); }),
         step("b", trail, [] { throw NamelessError(); }), step("c", trail), step("d", trail)},
        [&](const Miss& miss) { heard.push_back(miss.label + " after " + trail.back()); });

    EXPECT_TRUE(outcome);
    EXPECT_EQ(*outcome.winner, "c");
    EXPECT_EQ(trail, (std::vector<std::string>{"a", "b", "c"})) << "d is never tried";
    // trail.back() is read at the moment of the callback. Were the misses reported together at the
    // end, the first entry would read "a after c".
    EXPECT_EQ(heard, (std::vector<std::string>{"a after a", "b after b"}))
        << "each miss is heard before the next candidate runs";
    ASSERT_EQ(outcome.misses.size(), 2u);
    EXPECT_EQ(outcome.misses[0].reason, "첫 줄\n둘째 줄") << "the whole text is kept";
    EXPECT_EQ(outcome.misses[1].reason, "(anonymous namespace)::NamelessError")
        << "a blank text is replaced by the error's type";
    // Only the first line of a reason enters the summary, although the miss keeps both. The winner
    // closes the list, and d, never tried, is absent.
    EXPECT_EQ(outcome.summary(),
              "a 실패(첫 줄); b 실패((anonymous namespace)::NamelessError); c 성공");
}

TEST(Probe, EveryCandidateFailingLeavesNoWinnerAndEveryReason) {
    std::vector<std::string> trail;
    const Outcome outcome =
        first_that_works({step("x", trail, [] { throw 42; }),
                          step("y", trail, [] { throw std::logic_error(" 없음 "); })});
    EXPECT_FALSE(outcome);
    EXPECT_EQ(trail, (std::vector<std::string>{"x", "y"}));
    // The thrown 42 is no std::exception and has no text, so fixed words stand in for it. The
    // spaces around the second reason are trimmed.
    EXPECT_EQ(outcome.summary(), "x 실패(알 수 없는 오류); y 실패(없음)");
    EXPECT_EQ(first_that_works({}).summary(), "");
}

TEST(Probe, SingleTriesReportOrSwallowTheirFailure) {
    EXPECT_EQ(failure_of([] {}), std::nullopt);
    EXPECT_EQ(failure_of([] { throw std::runtime_error("막힘"); }), "막힘");
    EXPECT_NO_THROW(best_effort([] { throw std::runtime_error("무시"); }));
}

TEST(Probe, LadderLooksAtEveryRungTogetherAndTheEarliestReadyOneWins) {
    // When each rung can first act (0: never), by round of looks.
    struct Case {
        const char* name;
        std::vector<int> ready_from;
        std::optional<std::string> winner;
        // The round in which the winner acts, counted from 1; 0 where nobody wins, as the table
        // then fixes no number of rounds.
        int rounds;
        // How many rungs get at least one look, and so an announcement.
        std::size_t announced;
    };
    // In the first case all three fail in round 1. In round 2 a and b fail again, b being ready
    // only from round 3, and c acts. In the second case b and c are both ready in round 2, but b
    // is looked at first.
    const std::vector<Case> cases = {
        {"a rung that cannot act holds up none after it", {0, 3, 2}, "c", 2, 3},
        {"an earlier rung wins at the same look", {0, 2, 2}, "b", 2, 3},
        {"the first rung at the first look", {1, 1, 0}, "a", 1, 1},
        {"none acts before the deadline", {0, 0, 0}, std::nullopt, 0, 3},
    };
    const std::vector<std::string> labels = {"a", "b", "c"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, int> looks;
        std::vector<std::string> heard;
        int pauses = 0;
        std::vector<Rung> rungs;
        // Each rung copies `i`, because the loop variable is gone by the time first_ready() calls
        // it; the rest is captured by reference and lives until the end of the case.
        for (std::size_t i = 0; i < labels.size(); ++i)
            rungs.push_back({labels[i], [&, i](int look_ms) {
                                 EXPECT_GT(look_ms, 0);
                                 // A missing map entry starts at 0, so the first look is round 1,
                                 // the same counting as in ready_from.
                                 const int round = ++looks[labels[i]];
                                 if (c.ready_from[i] == 0 || round < c.ready_from[i])
                                     throw std::runtime_error("not yet " + std::to_string(round));
                             }});
        const Outcome outcome =
            first_ready(rungs, {.deadline_ms = 250,
                                .poll_ms = 50,
                                .pause =
                                    [&](int ms) {
                                        ++pauses;
                                        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                                    },
                                .on_first_look = [&](const std::string& l) { heard.push_back(l); },
                                .give_up = {}});

        EXPECT_EQ(outcome.winner, c.winner);
        if (c.winner) {
            // The winner's position is also the number of rungs before it, which is how many
            // misses the outcome should hold.
            const std::size_t won = *c.winner == "a" ? 0 : *c.winner == "b" ? 1 : 2;
            // Pauses fall between rounds only: a win in round 2 has one, a win in round 1 none.
            EXPECT_EQ(pauses, c.rounds - 1);
            // The last round stops at the winner, so later rungs have one look less. With b
            // winning in round 2, a and b have two looks and c has one.
            for (std::size_t i = 0; i < labels.size(); ++i)
                EXPECT_EQ(looks[labels[i]], i <= won ? c.rounds : c.rounds - 1) << labels[i];
            ASSERT_EQ(outcome.misses.size(), won) << "the rungs before the winner";
            for (std::size_t i = 0; i < won; ++i)
                EXPECT_EQ(outcome.misses[i].reason, "not yet " + std::to_string(c.rounds))
                    << "each miss keeps its last look's reason";
        } else {
            // How many rounds fit before the deadline may vary, so the test asks only for more
            // than one and takes the other expected figures from the recorded looks.
            EXPECT_GT(looks["a"], 1) << "looked again until the deadline";
            EXPECT_EQ(looks["a"], looks["c"]) << "every rung at every look: one deadline for all";
            EXPECT_EQ(pauses, looks["a"] - 1);
            EXPECT_EQ(outcome.summary(), "a 실패(not yet " + std::to_string(looks["a"]) +
                                             "); b 실패(not yet " + std::to_string(looks["b"]) +
                                             "); c 실패(not yet " + std::to_string(looks["c"]) +
                                             ")");
        }
        // A win at the very first look leaves b and c unannounced, so only a is heard there; the
        // other cases hear all three, however many rounds follow.
        EXPECT_EQ(heard, std::vector<std::string>(labels.begin(), labels.begin() + c.announced))
            << "each rung announced once, in order, before its first look";
    }
}

TEST(Probe, LadderEndsBeforeItsDeadlineOnceItsCallerGivesUp) {
    // With a deadline of a minute and a pause that does nothing, only `give_up` can end this
    // quickly. It answers false twice and true the third time, hence exactly three looks.
    int looks = 0;
    int asked = 0;
    const Outcome outcome = first_ready({{"a",
                                          [&](int) {
                                              ++looks;
                                              throw std::runtime_error("hidden");
                                          }}},
                                        {.deadline_ms = 60000,
                                         .poll_ms = 1,
                                         .pause = [](int) {},
                                         .on_first_look = {},
                                         .give_up = [&] { return ++asked == 3; }});

    EXPECT_FALSE(outcome);
    EXPECT_EQ(looks, 3) << "asked after each look, and the third answer ended it";
    // Giving up still leaves the rung's last reason in the summary, as a passed deadline does.
    EXPECT_EQ(outcome.summary(), "a 실패(hidden)");
}
