#include "portal/signature.hpp"

#include "browser/cdp.hpp"
#include "portal/button_bar.hpp"
#include "portal/click_ladder.hpp"
#include "portal/dialogs.hpp"
#include "portal/page_helpers.hpp"
#include "portal/probe.hpp"
#include "portal/save_diagnostics.hpp"

namespace tavno {

namespace {

constexpr int kTextModeClickMs = 3000;
constexpr int kInputScrollMs = 1000;
constexpr int kInputClickMs = 1500;
constexpr int kSaveDialogWindowMs = 2500;
constexpr int kSaves = 2;

void switch_sign_box_to_text(const StepContext& ctx, const cdp::Locator& sign_box) {
    const LadderClick switched =
        click_first_ready(ctx.page,
                          {{"button.btn_text", sign_box.locator("button.btn_text").first()},
                           {"Text 입력", ctx.page.get_by_role("button", std::string("Text 입력"))}},
                          kTextModeClickMs);
    if (!switched.outcome)
        throw std::runtime_error("Text 입력 버튼 클릭 실패: " +
                                 switched.outcome.misses.back().reason);
}

void enter_confirmer(const StepContext& ctx, const std::string& confirmer) {
    cdp::Page& p = ctx.page;
    std::vector<probe::Candidate> inputs;
    for (const char* selector :
         {"div.sign_box textarea[name='cus_iden']", "textarea[name='cus_iden']"})
        inputs.push_back(
            {selector, [&, selector] {
                 const cdp::Locator input = p.locator(selector).first();
                 probe::best_effort([&] { input.scroll_into_view_if_needed(kInputScrollMs); });
                 input.click(kInputClickMs);
                 input.fill(confirmer);
                 ctx.log(std::string("고객서명 확인자 입력: ") + selector + " = " + confirmer);
             }});
    // Text boxes found by role only; these say nothing when they take the name.
    for (const auto& name :
         {std::optional<std::string>("확인자를 입력하세요"), std::optional<std::string>()})
        inputs.push_back({"textbox " + name.value_or("*"),
                          [&, name] { p.get_by_role("textbox", name).first().fill(confirmer); }});
    if (!probe::first_that_works(inputs))
        throw std::runtime_error("고객서명 확인자 입력창(cus_iden) 찾기 실패");
}

// Returns how the button was reached, for the error when its dialog does not come.
ButtonPress click_submit_save_button(const StepContext& ctx) {
    scroll_button_bar_into_view(ctx);
    ButtonPress clicked = click_button_bar_button(ctx, "btn_submit", {});
    if (!clicked) throw std::runtime_error("확인(저장) 버튼(#btn_submit) 클릭 실패");
    return clicked;
}

void save_signature(const StepContext& ctx, int round) {
    const std::string n = std::to_string(round);
    const int snapshot = ctx.dialogs.count();
    ctx.log("고객서명 확인(저장) 버튼 클릭 시도(" + n + "/2): #btn_submit");
    const ButtonPress clicked = click_submit_save_button(ctx);
    if (ctx.dialogs.wait_for_dialog_after(ctx.page, snapshot, kSaveDialogWindowMs)) {
        ctx.log("고객서명 확인(저장) 버튼 클릭 완료(" + n + "/2): #btn_submit");
        wait_1s(ctx, "확인(저장) " + n + "회차 알림 확인 후");
        return;
    }
    std::string diagnostics = collect_submit_button_diagnostics(ctx);
    // The rungs that missed before the click tell a hidden or moved button from a portal that
    // took the click and said nothing.
    if (!clicked.tries.misses.empty())
        diagnostics +=
            (diagnostics.empty() ? "" : " / ") + ("버튼 탐색: " + clicked.tries.summary());
    std::string error = "확인(저장) " + n + "회차 클릭 후 알림창이 뜨지 않음";
    if (!diagnostics.empty()) error += " / " + diagnostics;
    throw std::runtime_error(error);
}

}  // namespace

void fill_signature_text(const StepContext& ctx, const std::string& confirmer) {
    const cdp::Locator sign_box = ctx.page.locator("div.sign_box").first();
    if (sign_box.count() == 0) throw std::runtime_error("고객서명 영역(sign_box) 찾기 실패");
    ctx.step_boundary();
    switch_sign_box_to_text(ctx, sign_box);
    ctx.step_boundary();
    enter_confirmer(ctx, confirmer);
    // Never between a save's click and its dialog: a boundary only before each save.
    for (int round = 1; round <= kSaves; ++round) {
        ctx.step_boundary();
        save_signature(ctx, round);
    }
    ctx.log("고객서명 확인자 입력/저장(2회): " + confirmer);
}

}  // namespace tavno
