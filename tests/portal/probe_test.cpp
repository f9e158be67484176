#include "portal/probe.hpp"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace tavno::probe;

namespace {

struct NamelessError : std::exception {
    const char* what() const noexcept override { return "  "; }
};

// A candidate that records its turn and then works or throws `failure`.
Candidate step(const std::string& label, std::vector<std::string>& trail,
               std::function<void()> failure = {}) {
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
    EXPECT_EQ(heard, (std::vector<std::string>{"a after a", "b after b"}))
        << "each miss is heard before the next candidate runs";
    ASSERT_EQ(outcome.misses.size(), 2u);
    EXPECT_EQ(outcome.misses[0].reason, "첫 줄\n둘째 줄") << "the whole text is kept";
    EXPECT_EQ(outcome.misses[1].reason, "(anonymous namespace)::NamelessError")
        << "a blank text is replaced by the error's type";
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
    EXPECT_EQ(outcome.summary(), "x 실패(알 수 없는 오류); y 실패(없음)");
    EXPECT_EQ(first_that_works({}).summary(), "");
}

TEST(Probe, SingleTriesReportOrSwallowTheirFailure) {
    EXPECT_EQ(failure_of([] {}), std::nullopt);
    EXPECT_EQ(failure_of([] { throw std::runtime_error("막힘"); }), "막힘");
    EXPECT_NO_THROW(best_effort([] { throw std::runtime_error("무시"); }));
}
