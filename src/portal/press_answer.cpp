#include "portal/press_answer.hpp"

#include <chrono>
#include <optional>

#include "browser/cdp.hpp"
#include "portal/dialog_words.hpp"
#include "portal/dialogs.hpp"
#include "portal/probe.hpp"

namespace tavno {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPollMs = 100;
constexpr int kFirstRefusingStatus = 400;
// A request refused: the page's own box, if it shows one, says why within this.
constexpr auto kWordsGrace = std::chrono::milliseconds(1000);

// The first request the press sent that the portal refused or that got no answer: "HTTP 503",
// "net::ERR_CONNECTION_RESET".
std::optional<std::string> refused_request(const cdp::Page& page) {
    for (const cdp::SentRequest& sent : page.watched_requests()) {
        if (sent.status >= kFirstRefusingStatus) return "HTTP " + std::to_string(sent.status);
        if (!sent.failure.empty() && sent.status == 0) return sent.failure;
    }
    return std::nullopt;
}

std::string joined(const std::string& first, const std::string& second) {
    if (first.empty()) return second;
    if (second.empty()) return first;
    return first + " · " + second;
}

}  // namespace

PressWatch::PressWatch(const StepContext& ctx) : ctx_(ctx), snapshot_(ctx.dialogs.count()) {
    // Without the requests the boxes still tell; a page that cannot watch is judged by them.
    probe::best_effort([&] { ctx_.page.watch_requests(); });
}

PressWatch::~PressWatch() {
    probe::best_effort([&] { ctx_.page.stop_watching_requests(); });
}

PressAnswer PressWatch::wait_for_answer(int window_ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(window_ms);
    std::optional<Clock::time_point> refused_at;
    for (;;) {
        std::string error_box;
        bool answered = false;
        for (const Dialogs::Seen& seen : ctx_.dialogs.since(snapshot_)) {
            if (dialog_asks(seen.type, seen.message)) continue;
            if (dialog_reports_error(seen.message))
                error_box = seen.message;
            else
                answered = true;
        }
        const std::optional<std::string> refusal = refused_request(ctx_.page);
        if (refusal && !refused_at) refused_at = Clock::now();
        if (!error_box.empty() || (refusal && Clock::now() >= *refused_at + kWordsGrace))
            return {PressAnswer::Kind::refused, joined(refusal.value_or(""), error_box)};
        if (answered && !refusal) return {PressAnswer::Kind::answered, {}};
        if (Clock::now() >= deadline) {
            if (refusal) return {PressAnswer::Kind::refused, *refusal};
            return {};
        }
        if (ctx_.abort_requested()) throw RunAborted();
        const int seen = ctx_.dialogs.count();
        // A page that cannot wait will not answer either.
        if (probe::failure_of([&] {
                ctx_.page.wait_for_timeout_unless(kPollMs,
                                                  [&] { return ctx_.dialogs.count() != seen; });
            }))
            return {};
    }
}

}  // namespace tavno
