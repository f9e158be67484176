#include "portal/completion_check.hpp"

#include <chrono>
#include <cstdio>
#include <set>

#include <nlohmann/json.hpp>

#include "browser/cdp.hpp"
#include "portal/call_cards.hpp"
#include "portal/call_finder.hpp"
#include "portal/call_list_page.hpp"
#include "portal/record_members.hpp"
#include "portal/row_results.hpp"

namespace tavno {

namespace {

constexpr const char* kStillListedStep = "완료 후에도 목록에 남아 있음";
constexpr const char* kUncheckedStep = "완료 확인 못 함";
constexpr const char* kUnchecked = "성공 (확인 필요: 완료 확인 못 함)";

// Every shown card that offers "Start Work" in itself, its parent or its grandparent (where the
// search would press it), with its kind and rendered text. Names are matched as the driver's role
// query matches them: white space folded, case ignored, contained.
constexpr const char* kOpenCardsScript = R"(() => {
  const fold = (text) => (text || '').replace(/\s+/g, ' ').trim().toLowerCase();
  const controls = 'a[href], button, [role="link"], [role="button"]';
  const offersStartWork = (scope) => !!scope && [...scope.querySelectorAll(controls)].some(
      (el) => fold(el.getAttribute('aria-label') || el.innerText).includes('start work'));
  const shown = (el) => {
    const box = el.getBoundingClientRect();
    return box.width > 0 && box.height > 0 && getComputedStyle(el).visibility !== 'hidden';
  };
  const cards = [];
  for (const kind of ['dl', 'tr', 'li', 'article']) {
    for (const card of document.querySelectorAll(kind)) {
      const parent = card.parentElement;
      const grandparent = parent && parent.parentElement;
      if (shown(card) &&
          (offersStartWork(card) || offersStartWork(parent) || offersStartWork(grandparent)))
        cards.push({kind, text: card.innerText});
    }
  }
  return cards;
})";

std::string seconds_since(std::chrono::steady_clock::time_point start) {
    const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", taken.count());
    return text;
}

// The row's first result went out when its completion was acknowledged; this one replaces it. The
// page now shows the whole list, not the row, so none is kept.
void report_checked_row(RunObserver& observer, const CompletedRow& row, bool ok,
                        const std::string& result, const std::string& step) {
    observer.row_finished({row.row_index, ok, row.serial, result, {step}, 0, {}});
}

std::set<std::string> open_serials_on_list(const StepContext& ctx, const ConfigRecord& config) {
    go_to_call_list(ctx, text_member_or_default(config, "call_list_url"));
    if (!load_whole_list(ctx)) throw std::runtime_error("목록 끝까지 불러오지 못함");
    // A call missing from a page that is not the list says nothing about the call.
    if (!call_list_shown(ctx)) throw std::runtime_error("목록이 보이지 않음");

    std::set<std::string> open;
    const nlohmann::ordered_json cards = ctx.page.evaluate(kOpenCardsScript);
    if (!cards.is_array()) throw std::runtime_error("목록 카드를 읽지 못함");
    for (const auto& card : cards) {
        const std::string kind = card.value("kind", "");
        const std::string text = card.value("text", "");
        for (std::string& serial : call_cards::serials_of(kind, call_cards::upper(text)))
            open.insert(std::move(serial));
    }
    return open;
}

}  // namespace

void leave_completed_rows_unchecked(const StepContext& ctx,
                                    const std::vector<CompletedRow>& completed,
                                    RunObserver& observer, const std::string& why) {
    if (completed.empty()) return;
    ctx.log(std::string(kUncheckedStep) + ": " + why);
    for (const CompletedRow& row : completed)
        if (!row.flagged) report_checked_row(observer, row, true, kUnchecked, kUncheckedStep);
}

void check_completed_rows(const StepContext& ctx, const ConfigRecord& config,
                          const std::vector<CompletedRow>& completed, RunObserver& observer) {
    if (completed.empty()) return;
    const auto started = std::chrono::steady_clock::now();
    const std::string count = std::to_string(completed.size());
    ctx.log("완료 확인 시작: 완료한 " + count + "건을 목록에서 확인");

    const auto leave_unchecked = [&](const std::string& why) {
        leave_completed_rows_unchecked(ctx, completed, observer, why);
    };
    std::set<std::string> open;
    try {
        open = open_serials_on_list(ctx, config);
    } catch (const SessionExpired& e) {
        leave_unchecked(e.what());
        throw;
    } catch (const std::exception& e) {
        // Once the window asked to end the run, any failure (the browser it ended) is that.
        if (!ctx.abort_requested()) return leave_unchecked(e.what());
        leave_unchecked(RunAborted().what());
        throw RunAborted();
    }

    int still_listed = 0;
    for (const CompletedRow& row : completed) {
        if (!open.contains(call_cards::upper(row.serial))) continue;
        ++still_listed;
        ctx.log("[" + std::to_string(row.row_index + 1) + "] " + kStillListedResult + " (" +
                row.serial + ")");
        report_checked_row(observer, row, false, kStillListedResult, kStillListedStep);
    }
    ctx.log("완료 확인 끝: 목록에 남은 " + std::to_string(still_listed) + "건 / " + count + "건 (" +
            seconds_since(started) + "초)");
}

}  // namespace tavno
