#pragma once
// The ways a row's steps end from inside: the window asked for the run to end at the next step
// boundary, the portal showed its login form, or it did not answer at all. Thrown outside every
// probing step, whose absorbing of failures would otherwise swallow them.

#include <stdexcept>
#include <string>

namespace tavno {

struct RunAborted : std::runtime_error {
    RunAborted() : std::runtime_error("사용자가 중지함") {}
};

struct SessionExpired : std::runtime_error {
    SessionExpired() : std::runtime_error("로그인 세션 만료") {}
};

// The portal did not answer a navigation: an error page (HTTP status 500 or above), a connection
// error or a page that never loaded. Thrown only before a row's first save, so the row may be
// tried again from the call list; `what()` is the reason as the row's result gives it.
struct PortalUnavailable : std::runtime_error {
    explicit PortalUnavailable(const std::string& reason)
        : std::runtime_error("포털 응답 없음 (" + reason + ")") {}
};

// Not thrown: the words a run's end and its row use once the browser went away under them.
inline constexpr const char* kBrowserClosedEnd = "브라우저 닫힘";
inline constexpr const char* kBrowserClosedRow = "브라우저가 닫혔습니다";

}  // namespace tavno
