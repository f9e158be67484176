#include "portal/button_bar.hpp"

#include <nlohmann/json.hpp>

#include "browser/cdp.hpp"
#include "portal/dialogs.hpp"

namespace tavno {

namespace {

constexpr int kBarScrollMs = 1000;
constexpr int kRungScrollMs = 800;
constexpr int kRungClickMs = 3000;
constexpr const char* kScriptLabel = "JS fallback";

// Visible buttons first, then any element with the id; inside the bar before anywhere on the
// page, so that a second button of that id elsewhere is taken last.
std::vector<std::string> rungs_for(const std::string& id) {
    return {"div.tail_btn button#" + id + ":visible",
            "div.tail_btn #" + id + ":visible",
            "button#" + id + ":visible",
            "#" + id + ":visible",
            "div.tail_btn button#" + id,
            "div.tail_btn #" + id,
            "button#" + id,
            "#" + id};
}

std::string fallback_script(const std::string& id) {
    return "() => { const el = document.querySelector('div.tail_btn #" + id +
           "') || document.querySelector('#" + id +
           "'); if (!el) return false; el.click(); return true; }";
}

}  // namespace

void scroll_button_bar_into_view(const StepContext& ctx) {
    probe::best_effort(
        [&] { ctx.page.locator("div.tail_btn").first().scroll_into_view_if_needed(kBarScrollMs); });
}

probe::Outcome click_button_bar_button(const StepContext& ctx, const std::string& id,
                                       const std::function<void(const std::string&)>& announce) {
    cdp::Page& p = ctx.page;
    const auto announce_try = [&](const std::string& label) {
        if (announce) announce(label);
    };
    std::vector<probe::Candidate> candidates;
    for (const std::string& selector : rungs_for(id))
        candidates.push_back({selector, [&, selector] {
                                  const cdp::Locator button = p.locator(selector).first();
                                  probe::best_effort(
                                      [&] { button.scroll_into_view_if_needed(kRungScrollMs); });
                                  announce_try(selector);
                                  ctx.dialogs.arm_next_auto_accept(p);
                                  button.click(kRungClickMs);
                              }});
    // A button that no rung can click (hidden, covered) still takes a click from a script.
    candidates.push_back({kScriptLabel, [&] {
                              announce_try(kScriptLabel);
                              ctx.dialogs.arm_next_auto_accept(p);
                              if (p.evaluate(fallback_script(id)) != true)
                                  throw std::runtime_error("스크립트가 버튼을 찾지 못함");
                          }});
    return probe::first_that_works(candidates);
}

}  // namespace tavno
