// How a failure caught from the portal's steps is read: which of them end the run whatever the
// window or the browser say, which the window's request or a lost browser turns into an end, and
// what each tells of the row.

#include "portal/step_failure.hpp"

#include <gtest/gtest.h>

#include "portal/call_finder.hpp"
#include "portal/open_calls.hpp"
#include "portal/press_answer.hpp"
#include "portal/run_interruptions.hpp"

using namespace tavno;

// Each case hands step_failure_of a caught exception and two answers, whether an end was asked for
// and whether the browser is gone, then checks all four parts of the reading. The cases differ
// mainly in which cause wins when several hold at once.
TEST(StepFailure, TheEndAndTheRowsPartAreReadOnceForEveryFailure) {
    using Kind = StepFailure::Kind;
    struct Case {
        const char* what;
        // An exception_ptr keeps the concrete type, so different exceptions can stand in one table
        // without being sliced.
        std::exception_ptr failure;
        bool abort_requested;
        bool browser_lost;
        Kind kind;
        // Empty where the failure costs only the row and the run may go on.
        std::optional<RunEnd> run_end;
        std::string words;
        // Only the last two cases set this. The others keep the default, so they also check that a
        // failure without an answered press reads as save.
        AnsweredPress press = AnsweredPress::save;
    };
    const auto plain = std::make_exception_ptr(std::runtime_error("카드를 찾지 못함"));
    const auto unavailable = std::make_exception_ptr(PortalUnavailable("HTTP 503"));
    // Completion differs from the default save, so a press lost on the way would show.
    const auto unplaced =
        std::make_exception_ptr(UnplacedAnswer(AnsweredPress::completion, "접수 종료"));
    // Taken from the exception itself, so the cases hold whatever its wording is.
    const std::string aborted_words = RunAborted().what();
    // An expired session and a stopped list reading keep their own end even with both flags set.
    // Otherwise a request to end beats a lost browser, and a lost browser beats going on. The kind
    // stays that of the failure even where the words become those of the abort.
    const Case cases[] = {
        {"a step's own failure costs the row", plain, false, false, Kind::step_failed, std::nullopt,
         "카드를 찾지 못함"},
        {"a lost browser ends the run in the step's words", plain, false, true, Kind::step_failed,
         RunEnd::browser_closed, "카드를 찾지 못함"},
        {"a request to end is what any failure then was", plain, true, true, Kind::step_failed,
         RunEnd::aborted, aborted_words},
        {"the window's own end", std::make_exception_ptr(RunAborted()), false, false,
         Kind::step_failed, RunEnd::aborted, aborted_words},
        {"the login form wins over a request to end", std::make_exception_ptr(SessionExpired()),
         true, true, Kind::step_failed, RunEnd::session_expired, SessionExpired().what()},
        {"a stopped reading of the list is a stop, whatever else is asked",
         std::make_exception_ptr(ListReadingStopped()), true, true, Kind::step_failed,
         RunEnd::stopped, ListReadingStopped().what()},
        {"no portal", unavailable, false, false, Kind::portal_unavailable, std::nullopt,
         "포털 응답 없음 (HTTP 503)"},
        {"no portal, and no browser either", unavailable, false, true, Kind::portal_unavailable,
         RunEnd::browser_closed, "포털 응답 없음 (HTTP 503)"},
        {"no call", std::make_exception_ptr(CallNotListed("없음")), false, false,
         Kind::call_not_listed, std::nullopt, "없음"},
        {"refused", std::make_exception_ptr(PortalRefused("HTTP 409")), false, false,
         Kind::press_not_taken, std::nullopt, "HTTP 409"},
        {"never pressed", std::make_exception_ptr(NotPressed("버튼 없음")), false, false,
         Kind::press_not_taken, std::nullopt, "버튼 없음"},
        {"an answer in other words", unplaced, false, false, Kind::unplaced_answer, std::nullopt,
         "접수 종료", AnsweredPress::completion},
        {"an answer in other words, then a request to end", unplaced, true, false,
         Kind::unplaced_answer, RunEnd::aborted, aborted_words, AnsweredPress::completion},
    };
    for (const Case& c : cases) {
        // The flags go in as functions, so step_failure_of decides when to ask; the captured case
        // only has to last for this call.
        const StepFailure read = step_failure_of(
            c.failure, [&] { return c.abort_requested; }, [&] { return c.browser_lost; });
        EXPECT_EQ(read.kind, c.kind) << c.what;
        EXPECT_EQ(read.run_end, c.run_end) << c.what;
        EXPECT_EQ(read.words, c.words) << c.what;
        EXPECT_EQ(read.press, c.press) << c.what;
    }
}
