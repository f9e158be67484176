/*
 * Presses the completion button once and turns the portal's answer into a plain return or an
 * exception. The bar is scrolled into view and a layer over the button closed before the press,
 * and the answer is logged before it is thrown as unplaced or refused.
 */
#include "portal/completion.hpp"

#include "browser/cdp.hpp"
#include "portal/button_bar.hpp"
#include "portal/page_helpers.hpp"
#include "portal/press_answer.hpp"
#include "portal/probe.hpp"

namespace tavno {

namespace {

// The page's own question comes before anything is sent; the portal's answer after it.
constexpr int kCompletionAnswerMs = 15000;

}  // namespace

void click_complete_button_and_confirm(const StepContext& ctx, const SuccessWords& taught) {
    scroll_button_bar_into_view(ctx);
    close_layer_over_button(ctx, "btn_close");
    // Set up before the press, since an answer can come before the click call returns.
    PressWatch watch(ctx);
    const ButtonPress clicked = click_button_bar_button(
        ctx, "btn_close",
        [&](const std::string& label) { ctx.log("완료 버튼 클릭 시도: " + label); });
    if (!clicked) throw NotPressed("완료 버튼(#btn_close) 클릭 실패");
    ctx.log("완료 버튼 클릭 완료: " + clicked.label());
    const PressAnswer answer =
        watch.wait_for_answer(kCompletionAnswerMs, AnsweredPress::completion, taught);
    if (answer.kind == PressAnswer::Kind::unplaced) {
        ctx.log("완료 — 포털 응답(완료 확인 못 함): " + answer.words);
        throw UnplacedAnswer(AnsweredPress::completion, answer.words);
    }
    if (answer.kind == PressAnswer::Kind::refused) {
        ctx.log("완료 — 포털 응답: " + answer.words);
        throw PortalRefused("완료 처리 실패 (포털: " + answer.words + ")");
    }
    // Not NotPressed: the press has already gone out by this point.
    if (answer.kind == PressAnswer::Kind::none) throw std::runtime_error("응답 없음");
    wait_1s(ctx, "완료 알림 확인 후");
}

}  // namespace tavno
