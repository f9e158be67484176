#include "portal/button_bar.hpp"

#include <nlohmann/json.hpp>

#include "browser/cdp.hpp"
#include "portal/click_ladder.hpp"
#include "portal/covering_layer.hpp"
#include "portal/dialogs.hpp"

namespace tavno {

namespace {

constexpr int kBarScrollMs = 1000;
// One rung's click limit, and so the whole ladder's: its rungs are looked at together.
constexpr int kLadderMs = 3000;
// A page whose rungs have shown the same hidden button this long is not about to show it: the
// script behind the ladder presses it without waiting out the ladder's limit.
constexpr int kSettledHiddenMs = 300;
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

void close_layer_over_button(const StepContext& ctx, const std::string& id) {
    close_layer_over(ctx, ctx.page.locator("#" + id + ":visible").first());
}

ButtonPress click_button_bar_button(const StepContext& ctx, const std::string& id,
                                    const std::function<void(const std::string&)>& announce) {
    cdp::Page& p = ctx.page;
    std::vector<ClickRung> rungs;
    for (const std::string& selector : rungs_for(id))
        rungs.push_back({selector, p.locator(selector).first()});
    ctx.dialogs.arm_next_auto_accept(p);
    const LadderClick clicked = click_first_ready(
        p, rungs, {.deadline_ms = kLadderMs, .settled_hidden_ms = kSettledHiddenMs}, announce);
    ButtonPress press{.tries = clicked.outcome, .covered = clicked.covered};
    if (clicked.outcome) {
        press.how = ButtonPress::How::rung;
        press.answer_pending = clicked.unconfirmed;
        return press;
    }
    // A script's click lands on the button whatever lies over it: a covered button is left to
    // whoever can clear what covers it.
    if (clicked.covered) return press;
    // A button that no rung can click (hidden) still takes a click from a script.
    if (announce) announce(kScriptLabel);
    ctx.dialogs.arm_next_auto_accept(p);
    const std::optional<std::string> failure = probe::failure_of([&] {
        if (p.evaluate(fallback_script(id)) != true)
            throw std::runtime_error("스크립트가 버튼을 찾지 못함");
    });
    if (failure) {
        press.tries.misses.push_back({kScriptLabel, *failure});
        return press;
    }
    press.how = ButtonPress::How::script;
    press.tries.winner = kScriptLabel;
    return press;
}

}  // namespace tavno
