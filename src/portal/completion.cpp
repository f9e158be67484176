// The completion of a call: its button pressed, and the dialog the portal answers with awaited.

#include "browser/cdp.hpp"
#include "portal/probe.hpp"
#include "portal/tavno_automation.hpp"

namespace tavno {

namespace {

constexpr int kCompleteDialogWindowMs = 3000;

}  // namespace

void TavnoAutomation::_click_complete_button_and_confirm() {
    scroll_button_bar_into_view();
    const int snapshot = _dialog_seq;
    const probe::Outcome clicked = click_button_bar_button(
        "btn_close", [&](const std::string& label) { log("완료 버튼 클릭 시도: " + label); });
    if (!clicked) throw std::runtime_error("완료 버튼(#btn_close) 클릭 실패");
    log("완료 버튼 클릭 완료: " + *clicked.winner);
    if (!wait_for_dialog_after(snapshot, kCompleteDialogWindowMs))
        throw std::runtime_error("완료 클릭 후 알림창이 뜨지 않음");
    _wait_1s("완료 알림 확인 후");
}

}  // namespace tavno
