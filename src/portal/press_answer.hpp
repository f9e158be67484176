#pragma once
// What the portal answered a press with: the page's boxes after it, read for what they say (a
// question asked before anything is sent is no answer), and the requests the press made the page
// send, with their HTTP status. A press is judged on the portal's answer, never on a count.

#include <stdexcept>
#include <string>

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

struct PressAnswer {
    enum class Kind { answered, refused, none };
    Kind kind = Kind::none;
    // For a refusal, the portal's words: "HTTP 503 · 저장 중 오류가 발생했습니다." or either.
    std::string words;
};

// Made just before the press: from then on the page's boxes and requests are the press's.
class PressWatch {
  public:
    explicit PressWatch(const StepContext& ctx);
    ~PressWatch();
    PressWatch(const PressWatch&) = delete;
    PressWatch& operator=(const PressWatch&) = delete;

    // Waits up to `window_ms` for the answer: a box that is neither a question nor an error, or a
    // refusal (an error box, a request that failed or answered 400 or above). Where the page sent
    // nothing the driver can see, a box that came is the answer. Throws RunAborted when the window
    // asks the run to end meanwhile: the press is out, and leaving now is safe.
    PressAnswer wait_for_answer(int window_ms);

  private:
    const StepContext& ctx_;
    int snapshot_;
};

}  // namespace tavno
