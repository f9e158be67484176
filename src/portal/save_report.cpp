#include "portal/save_report.hpp"

#include <string>

#include "browser/cdp.hpp"
#include "portal/button_bar.hpp"
#include "portal/page_helpers.hpp"
#include "portal/press_answer.hpp"
#include "portal/probe.hpp"
#include "portal/save_diagnostics.hpp"

namespace tavno {

namespace {

constexpr int kSaveDialogWindowMs = 2500;
// A portal that dropped one request is given a moment before the next.
constexpr int kSaveRetryPauseMs = 2000;

// Returns how the button was reached, for the error when its dialog does not come.
ButtonPress click_submit_save_button(const StepContext& ctx) {
    scroll_button_bar_into_view(ctx);
    ButtonPress clicked = click_button_bar_button(ctx, "btn_submit", {});
    if (!clicked) throw NotPressed("확인(저장) 버튼(#btn_submit) 클릭 실패");
    return clicked;
}

// The press drew no answer: what the page shows of its button tells a hidden or moved button from
// a portal that took the click and said nothing.
[[noreturn]] void throw_unanswered_save(const StepContext& ctx, const ButtonPress& clicked,
                                        const std::string& n) {
    std::string diagnostics = collect_submit_button_diagnostics(ctx);
    if (!clicked.tries.misses.empty())
        diagnostics +=
            (diagnostics.empty() ? "" : " / ") + ("버튼 탐색: " + clicked.tries.summary());
    std::string error = "확인(저장) " + n + "회차 클릭 후 알림창이 뜨지 않음";
    if (!diagnostics.empty()) error += " / " + diagnostics;
    throw std::runtime_error(error);
}

}  // namespace

void save_report(const StepContext& ctx, int round, const SuccessWords& taught) {
    const std::string n = std::to_string(round);
    const std::string of = "/" + std::to_string(kReportSaves);
    for (int retry = 0;; ++retry) {
        ctx.log("고객서명 확인(저장) 버튼 클릭 시도(" + n + of + "): #btn_submit");
        close_layer_over_button(ctx, "btn_submit");
        PressWatch watch(ctx);
        const ButtonPress clicked = click_submit_save_button(ctx);
        const PressAnswer answer =
            watch.wait_for_answer(kSaveDialogWindowMs, AnsweredPress::save, taught);
        switch (answer.kind) {
            case PressAnswer::Kind::answered:
                ctx.log("고객서명 확인(저장) 버튼 클릭 완료(" + n + of + "): #btn_submit");
                wait_1s(ctx, "확인(저장) " + n + "회차 알림 확인 후");
                return;
            // Nothing is completed without its report: the row ends here, the call open as it was.
            case PressAnswer::Kind::unplaced:
                ctx.log("확인(저장) " + n + "회차 — 포털 응답(저장 확인 못 함): " + answer.words);
                throw UnplacedAnswer(AnsweredPress::save, answer.words);
            case PressAnswer::Kind::refused:
                ctx.log("확인(저장) " + n + "회차 — 포털 응답: " + answer.words);
                // Saving again is harmless: the report is saved twice in any case.
                if (answer.passing && retry < kSaveRetries) {
                    ctx.log(ctx.log_prefix + "저장 다시 시도 (" + std::to_string(retry + 1) + "/" +
                            std::to_string(kSaveRetries) + "): " + answer.words);
                    ctx.step_boundary();
                    probe::best_effort([&] { ctx.page.wait_for_timeout(kSaveRetryPauseMs); });
                    ctx.step_boundary();
                    continue;
                }
                throw PortalRefused("저장 실패 (포털: " + answer.words + ")");
            case PressAnswer::Kind::none:
                break;
        }
        throw_unanswered_save(ctx, clicked, n);
    }
}

}  // namespace tavno
