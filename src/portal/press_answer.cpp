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

struct RefusedRequest {
    // "HTTP 503", "net::ERR_CONNECTION_RESET".
    std::string words;
    bool passing;
};

constexpr int kFirstServerErrorStatus = 500;

// The first request the press sent that the portal refused or that got no answer.
std::optional<RefusedRequest> refused_request(const cdp::Page& page) {
    for (const cdp::SentRequest& sent : page.watched_requests()) {
        if (sent.status >= kFirstRefusingStatus)
            return RefusedRequest{"HTTP " + std::to_string(sent.status),
                                  sent.status >= kFirstServerErrorStatus};
        if (!sent.failure.empty() && sent.status == 0) return RefusedRequest{sent.failure, true};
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

PressAnswer PressWatch::wait_for_answer(int window_ms, AnsweredPress press,
                                        const SuccessWords& taught) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(window_ms);
    std::optional<Clock::time_point> refused_at;
    std::optional<Clock::time_point> unplaced_at;
    for (;;) {
        std::string refusal_box;
        std::string unplaced_box;
        bool success = false;
        for (const Dialogs::Seen& seen : ctx_.dialogs.since(snapshot_)) {
            switch (box_meaning(seen.type, seen.message, press, taught)) {
                case BoxMeaning::question:
                    break;
                case BoxMeaning::refusal:
                    refusal_box = seen.message;
                    break;
                case BoxMeaning::success:
                    success = true;
                    break;
                case BoxMeaning::unknown:
                    unplaced_box = seen.message;
                    break;
            }
        }
        const std::optional<RefusedRequest> refusal = refused_request(ctx_.page);
        const auto now = Clock::now();
        if (refusal && !refused_at) refused_at = now;
        if (!unplaced_box.empty() && !unplaced_at) unplaced_at = now;
        const auto refused = [&] {
            return PressAnswer{PressAnswer::Kind::refused,
                               joined(refusal ? refusal->words : "", refusal_box),
                               refusal && refusal->passing};
        };
        if (!refusal_box.empty() || (refusal && now >= *refused_at + kWordsGrace)) return refused();
        if (success && !refusal) return {PressAnswer::Kind::answered, {}};
        // A box the run cannot place may be followed by the one it can, or by a refused request.
        if (unplaced_at && !refusal && now >= *unplaced_at + kWordsGrace)
            return {PressAnswer::Kind::unplaced, unplaced_box};
        if (now >= deadline) {
            if (refusal) return refused();
            if (!unplaced_box.empty()) return {PressAnswer::Kind::unplaced, unplaced_box};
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
