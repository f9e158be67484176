#include "portal/completion.hpp"

#include "browser/cdp.hpp"
#include "portal/button_bar.hpp"
#include "portal/dialogs.hpp"
#include "portal/page_helpers.hpp"
#include "portal/probe.hpp"

namespace tavno {

namespace {

constexpr int kCompleteDialogWindowMs = 3000;

}  // namespace

void click_complete_button_and_confirm(const StepContext& ctx) {
    scroll_button_bar_into_view(ctx);
    const int snapshot = ctx.dialogs.count();
    const ButtonPress clicked = click_button_bar_button(
        ctx, "btn_close",
        [&](const std::string& label) { ctx.log("완료 버튼 클릭 시도: " + label); });
    if (!clicked) throw std::runtime_error("완료 버튼(#btn_close) 클릭 실패");
    ctx.log("완료 버튼 클릭 완료: " + clicked.label());
    if (!ctx.dialogs.wait_for_dialog_after(ctx.page, snapshot, kCompleteDialogWindowMs))
        throw std::runtime_error("완료 클릭 후 알림창이 뜨지 않음");
    wait_1s(ctx, "완료 알림 확인 후");
}

}  // namespace tavno
