// The small page steps every part of the run shares.

#include <nlohmann/json.hpp>

#include "browser/cdp.hpp"
#include "jobs/value_rules.hpp"
#include "portal/tavno_automation.hpp"

namespace tavno {

namespace {

constexpr int kWaitMs = 1000;
constexpr int kFillClickTimeoutMs = 2000;

}  // namespace

cdp::Page& TavnoAutomation::current_page() const {
    if (!page) throw std::logic_error("브라우저 페이지가 열려 있지 않습니다.");
    return *page;
}

void TavnoAutomation::_wait_1s(const std::string& reason) {
    cdp::Page& p = current_page();
    if (!reason.empty()) log("대기 1초: " + reason);
    probe::best_effort([&] { p.wait_for_timeout(kWaitMs); });
}

bool TavnoAutomation::_fill_if_present(const std::string& selector,
                                       const nlohmann::ordered_json& value,
                                       const std::optional<std::string>& shown_value) {
    cdp::Page& p = current_page();
    const std::string text = value_text(value);
    if (text.empty()) return true;
    const auto failure = probe::failure_of([&] {
        p.locator(selector).first().click(kFillClickTimeoutMs);
        p.locator(selector).first().fill(text);
    });
    if (failure) {
        log("입력 실패/스킵 (" + selector + "): " + *failure);
        return false;
    }
    log("입력: " + selector + " = " + shown_value.value_or(text));
    return true;
}

}  // namespace tavno
