#include "portal/work_form_arrival.hpp"

#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

#include "browser/cdp.hpp"
#include "portal/call_list_page.hpp"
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

std::string whole_seconds(int ms) { return std::to_string((ms + 999) / 1000); }

}  // namespace

cdp::Locator wait_for_work_form(const StepContext& ctx) {
    const int limit_ms = ctx.page.default_timeout();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    for (;;) {
        ensure_portal_answered(ctx);
        if (const int mark = form_mark_shown(ctx); mark >= 0)
            return ctx.page.locator(kFormMarks[mark]).first();
        ensure_session_alive(ctx);
        if (std::chrono::steady_clock::now() >= deadline)
            throw PortalUnavailable("작업 화면이 " + whole_seconds(limit_ms) +
                                    "초 안에 열리지 않음");
        ctx.step_boundary();
        probe::best_effort([&] { ctx.page.wait_for_timeout(kPollMs); });
    }
}

}  // namespace tavno
