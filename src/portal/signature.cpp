// The customer's signature as text: the sign box switched to its text mode, the confirmer's name
// typed in, and the signature saved twice, each save answered by a dialog.

#include "browser/cdp.hpp"
#include "portal/probe.hpp"
#include "portal/tavno_automation.hpp"

namespace tavno {

namespace {

constexpr int kTextModeClickMs = 3000;
constexpr int kInputScrollMs = 1000;
constexpr int kInputClickMs = 1500;
constexpr int kSaveDialogWindowMs = 2500;
constexpr int kSaves = 2;

}  // namespace

void TavnoAutomation::_fill_signature_text(const std::string& confirmer) {
    cdp::Page& p = current_page();
    const cdp::Locator sign_box = p.locator("div.sign_box").first();
    if (sign_box.count() == 0) throw std::runtime_error("고객서명 영역(sign_box) 찾기 실패");
    step_boundary();
    switch_sign_box_to_text(sign_box);
    step_boundary();
    enter_confirmer(confirmer);
    // Never between a save's click and its dialog: a boundary only before each save.
    for (int round = 1; round <= kSaves; ++round) {
        step_boundary();
        save_signature(round);
    }
    log("고객서명 확인자 입력/저장(2회): " + confirmer);
}

void TavnoAutomation::switch_sign_box_to_text(const cdp::Locator& sign_box) {
    cdp::Page& p = current_page();
    const probe::Outcome switched = probe::first_that_works({
        {"button.btn_text",
         [&] { sign_box.locator("button.btn_text").first().click(kTextModeClickMs); }},
        {"Text 입력",
         [&] { p.get_by_role("button", std::string("Text 입력")).click(kTextModeClickMs); }},
    });
    if (!switched)
        throw std::runtime_error("Text 입력 버튼 클릭 실패: " + switched.misses.back().reason);
}

void TavnoAutomation::enter_confirmer(const std::string& confirmer) {
    cdp::Page& p = current_page();
    std::vector<probe::Candidate> inputs;
    for (const char* selector :
         {"div.sign_box textarea[name='cus_iden']", "textarea[name='cus_iden']"})
        inputs.push_back(
            {selector, [&, selector] {
                 const cdp::Locator input = p.locator(selector).first();
                 probe::best_effort([&] { input.scroll_into_view_if_needed(kInputScrollMs); });
                 input.click(kInputClickMs);
                 input.fill(confirmer);
                 log(std::string("고객서명 확인자 입력: ") + selector + " = " + confirmer);
             }});
    // Text boxes found by role only; these say nothing when they take the name.
    for (const auto& name :
         {std::optional<std::string>("확인자를 입력하세요"), std::optional<std::string>()})
        inputs.push_back({"textbox " + name.value_or("*"),
                          [&, name] { p.get_by_role("textbox", name).first().fill(confirmer); }});
    if (!probe::first_that_works(inputs))
        throw std::runtime_error("고객서명 확인자 입력창(cus_iden) 찾기 실패");
}

void TavnoAutomation::save_signature(int round) {
    const std::string n = std::to_string(round);
    const int snapshot = _dialog_seq;
    log("고객서명 확인(저장) 버튼 클릭 시도(" + n + "/2): #btn_submit");
    const probe::Outcome clicked = _click_submit_save_button();
    if (wait_for_dialog_after(snapshot, kSaveDialogWindowMs)) {
        log("고객서명 확인(저장) 버튼 클릭 완료(" + n + "/2): #btn_submit");
        _wait_1s("확인(저장) " + n + "회차 알림 확인 후");
        return;
    }
    std::string diagnostics = _collect_submit_button_diagnostics();
    // The rungs that missed before the click tell a hidden or moved button from a portal that
    // took the click and said nothing.
    if (!clicked.misses.empty())
        diagnostics += (diagnostics.empty() ? "" : " / ") + ("버튼 탐색: " + clicked.summary());
    std::string error = "확인(저장) " + n + "회차 클릭 후 알림창이 뜨지 않음";
    if (!diagnostics.empty()) error += " / " + diagnostics;
    throw std::runtime_error(error);
}

probe::Outcome TavnoAutomation::_click_submit_save_button() {
    scroll_button_bar_into_view();
    probe::Outcome clicked = click_button_bar_button("btn_submit", {});
    if (!clicked) throw std::runtime_error("확인(저장) 버튼(#btn_submit) 클릭 실패");
    return clicked;
}

}  // namespace tavno
