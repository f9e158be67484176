/*
 * Puts the customer's signature in as text: finds the sign box, switches it to text entry, then
 * fills in the confirmer's name. The switch comes first, and both steps try several ways of
 * finding their element, throwing when none works. Abort requests are honoured between the steps.
 */
#include "portal/signature.hpp"

#include "browser/cdp.hpp"
#include "portal/click_ladder.hpp"
#include "portal/probe.hpp"

namespace tavno {

namespace {

constexpr int kTextModeClickMs = 3000;
constexpr int kInputScrollMs = 1000;
constexpr int kInputClickMs = 1500;

void switch_sign_box_to_text(const StepContext& ctx, const cdp::Locator& sign_box) {
    // The button inside the sign box is listed first; the one found by its label is searched for
    // on the whole page. Both share one deadline setting of 3000 ms.
    const LadderClick switched =
        click_first_ready(ctx.page,
                          {{"button.btn_text", sign_box.locator("button.btn_text").first()},
                           {"Text 입력", ctx.page.get_by_role("button", std::string("Text 입력"))}},
                          {.deadline_ms = kTextModeClickMs});
    if (!switched.outcome)
        throw std::runtime_error("Text 입력 버튼 클릭 실패: " +
                                 switched.outcome.misses.back().reason);
}

void enter_confirmer(const StepContext& ctx, const std::string& confirmer) {
    cdp::Page& p = ctx.page;
    std::vector<probe::Candidate> inputs;
    // Candidates go from narrow to broad: the field inside the sign box, the same field anywhere,
    // a text box with the expected label, then the first text box of the page. Keep this order, or
    // the name could land in an unrelated box. `selector` and `name` are captured by value because
    // the actions run after these loops have ended.
    for (const char* selector :
         {"div.sign_box textarea[name='cus_iden']", "textarea[name='cus_iden']"})
        inputs.push_back(
            {selector, [&, selector] {
                 const cdp::Locator input = p.locator(selector).first();
                 // A failed scroll does not cost the candidate; the click below still gets its
                 // try.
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

}  // namespace

void enter_signature_text(const StepContext& ctx, const std::string& confirmer) {
    const cdp::Locator sign_box = ctx.page.locator("div.sign_box").first();
    if (sign_box.count() == 0) throw std::runtime_error("고객서명 영역(sign_box) 찾기 실패");
    // Kept outside the probing helpers, which would absorb the abort as one more failed candidate.
    ctx.step_boundary();
    switch_sign_box_to_text(ctx, sign_box);
    ctx.step_boundary();
    enter_confirmer(ctx, confirmer);
}

}  // namespace tavno
