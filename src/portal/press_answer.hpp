#pragma once
// What the portal answered a press with: the page's boxes after it, read for what they say (a
// question asked before anything is sent is no answer), and the requests the press made the page
// send, with their HTTP status. A press is judged on the portal's answer, never on a count.

#include <stdexcept>
#include <string>

#include "jobs/success_words.hpp"
#include "portal/step_context.hpp"

namespace tavno {

// The portal refused what a press asked, in its own words: it took nothing of it.
struct PortalRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The button could not be pressed at all: the portal received nothing.
struct NotPressed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The portal answered the press in a box whose words the run cannot place: neither its success
// words (known or taught) nor a refusal. The press is not taken as done.
struct UnplacedAnswer : std::runtime_error {
    UnplacedAnswer(AnsweredPress press, std::string words)
        : std::runtime_error(words), press(press), words(std::move(words)) {}
    AnsweredPress press;
    std::string words;
};

struct PressAnswer {
    enum class Kind {
        // A box in the press's success words, and no refusal.
        answered,
        refused,
        // A box in words that are neither; see UnplacedAnswer.
        unplaced,
        // Nothing the run can read: no box, no refused request.
        none,
    };
    Kind kind = Kind::none;
    // For a refusal, the portal's words: "HTTP 503 · 저장 중 오류가 발생했습니다." or either; for
    // an unplaced answer, the box's.
    std::string words;
    // A refusal that may pass: its request failed on the way (reset, no answer) or answered 5xx.
    // One that answered 2xx or 4xx is the portal's decision, whatever its box says.
    bool passing = false;
};

// Made just before the press: from then on the page's boxes and requests are the press's.
class PressWatch {
  public:
    explicit PressWatch(const StepContext& ctx);
    ~PressWatch();
    PressWatch(const PressWatch&) = delete;
    PressWatch& operator=(const PressWatch&) = delete;

    // Waits up to `window_ms` for the answer to `press`: a box in its success words (the known
    // ones or `taught`), a refusal (a box in refusal words, a request that failed or answered 400
    // or above), or a box in other words. Throws RunAborted when the window asks the run to end
    // meanwhile: the press is out, and leaving now is safe.
    PressAnswer wait_for_answer(int window_ms, AnsweredPress press, const SuccessWords& taught);

  private:
    const StepContext& ctx_;
    int snapshot_;
};

}  // namespace tavno
