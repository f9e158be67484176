#pragma once
// The two ways a row's steps end the whole run from inside: the window asked for the run to end
// at the next step boundary, or the portal showed its login form. Thrown outside every probing
// step, whose absorbing of failures would otherwise swallow them.

#include <stdexcept>

namespace tavno {

struct RunAborted : std::runtime_error {
    RunAborted() : std::runtime_error("사용자가 중지함") {}
};

struct SessionExpired : std::runtime_error {
    SessionExpired() : std::runtime_error("로그인 세션 만료") {}
};

// Not thrown: the words a run's end and its row use once the browser went away under them.
inline constexpr const char* kBrowserClosedEnd = "브라우저 닫힘";
inline constexpr const char* kBrowserClosedRow = "브라우저가 닫혔습니다";

}  // namespace tavno
