#include "portal/work_form_arrival.hpp"

#include <chrono>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "browser/cdp.hpp"
#include "portal/call_list_page.hpp"
#include "portal/dialog_words.hpp"
#include "portal/dialogs.hpp"
#include "portal/page_helpers.hpp"
#include "portal/probe.hpp"
#include "portal/run_interruptions.hpp"

namespace tavno {

namespace {

constexpr int kPollMs = 100;

// The form's first field, else its completion button, which every row presses: either one in a
// document that has finished loading is the form. The page the press left stays complete and
// holds neither until the form's page replaces it.
constexpr const char* kFormMarks[] = {"input[name=\"mov_time\"]", "#btn_close"};

// (marks) -> the index of the first mark the loaded document holds, or -1.
constexpr const char* kFormScript = R"((marks) => {
  if (document.readyState !== 'complete') return -1;
  return marks.findIndex((mark) => document.querySelector(mark) !== null);
})";

int form_mark_shown(const StepContext& ctx) {
    nlohmann::ordered_json marks = nlohmann::ordered_json::array();
    for (const char* mark : kFormMarks) marks.push_back(mark);
    int found = -1;
    // A page between two documents cannot be asked: the form is not there yet.
    probe::best_effort([&] { found = ctx.page.evaluate(kFormScript, marks).get<int>(); });
    return found;
}

// () -> {origin, complete, lines}: the document's time origin, whether it has loaded, and its
// shown text line by line, for the message a page that holds no form says instead.
constexpr const char* kPageTextScript = R"(() => ({
  origin: performance.timeOrigin,
  complete: document.readyState === 'complete',
  lines: (document.body ? document.body.innerText : '').split('\n')
      .map((line) => line.trim()).filter((line) => line.length > 0).slice(0, 200),
}))";

// A page the press led to that has loaded without the form is read for the portal's words once
// it has stood this long, so that a form its script is still building is not read as one.
constexpr auto kSettledWithoutForm = std::chrono::milliseconds(500);

// The words of a box that came after the press and asks nothing; a refusal's first.
std::optional<std::string> box_after_press(const StepContext& ctx, const StartWorkPress& press,
                                           bool refusal_only) {
    std::optional<std::string> said;
    for (const Dialogs::Seen& seen : ctx.dialogs.since(press.boxes_before)) {
        if (dialog_asks(seen.type, seen.message)) continue;
        if (dialog_reports_error(seen.message)) return seen.message;
        if (!said) said = seen.message;
    }
    return refusal_only ? std::nullopt : said;
}

// The page the press led to, loaded, and what it says in refusal words.
struct PageLedTo {
    bool loaded = false;
    std::optional<std::string> refusal;
};

PageLedTo page_led_to(const StepContext& ctx, const StartWorkPress& press) {
    // Without the list's origin no page can be told from the list, whose words are its own.
    if (press.list_origin == 0) return {};
    nlohmann::ordered_json page;
    if (probe::failure_of([&] { page = ctx.page.evaluate(kPageTextScript); })) return {};
    if (page.value("origin", 0.0) == press.list_origin || !page.value("complete", false)) return {};
    PageLedTo led{true, std::nullopt};
    for (const auto& line : page.value("lines", nlohmann::ordered_json::array()))
        if (line.is_string() && dialog_reports_error(line.get<std::string>())) {
            led.refusal = line.get<std::string>();
            break;
        }
    return led;
}

std::string whole_seconds(int ms) { return std::to_string((ms + 999) / 1000); }

}  // namespace

cdp::Locator wait_for_work_form(const StepContext& ctx, const StartWorkPress& press) {
    const int limit_ms = ctx.page.default_timeout();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    std::optional<std::chrono::steady_clock::time_point> without_form_since;
    for (;;) {
        ensure_portal_answered(ctx);
        if (const int mark = form_mark_shown(ctx); mark >= 0)
            return ctx.page.locator(kFormMarks[mark]).first();
        ensure_session_alive(ctx);
        if (const auto refused = box_after_press(ctx, press, true))
            throw CallNotOpened("포털: " + *refused);
        const auto now = std::chrono::steady_clock::now();
        if (const PageLedTo led = page_led_to(ctx, press); !led.loaded)
            without_form_since.reset();
        else if (!without_form_since)
            without_form_since = now;
        else if (led.refusal && now >= *without_form_since + kSettledWithoutForm)
            throw CallNotOpened("포털: " + *led.refusal);
        if (now >= deadline) {
            // A box in other words that came instead of the form is still the portal's answer.
            if (const auto said = box_after_press(ctx, press, false))
                throw CallNotOpened("포털: " + *said);
            throw PortalUnavailable("작업 화면이 " + whole_seconds(limit_ms) +
                                    "초 안에 열리지 않음");
        }
        ctx.step_boundary();
        probe::best_effort([&] { ctx.page.wait_for_timeout(kPollMs); });
    }
}

}  // namespace tavno
