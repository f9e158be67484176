#include <chrono>

#include <nlohmann/json.hpp>

#include "browser/cdp.hpp"
#include "portal/tavno_automation.hpp"

namespace tavno {

namespace {

constexpr int kTailScrollMs = 1000;
constexpr int kRungScrollMs = 800;
constexpr int kRungClickMs = 3000;
constexpr int kTextModeClickMs = 3000;
constexpr int kInputScrollMs = 1000;
constexpr int kInputClickMs = 1500;
constexpr int kSaveDialogWindowMs = 2500;
constexpr int kCompleteDialogWindowMs = 3000;
constexpr int kPollMs = 100;
constexpr int kSaves = 2;

// The same eight rungs serve the save button and the completion button.
std::vector<std::string> button_ladder(const std::string& id) {
    return {"div.tail_btn button#" + id + ":visible",
            "div.tail_btn #" + id + ":visible",
            "button#" + id + ":visible",
            "#" + id + ":visible",
            "div.tail_btn button#" + id,
            "div.tail_btn #" + id,
            "button#" + id,
            "#" + id};
}

constexpr const char* kSaveFallbackScript =
    "() => { const el = document.querySelector('div.tail_btn #btn_submit') || "
    "document.querySelector('#btn_submit'); if (!el) return false; el.click(); return true; }";
constexpr const char* kCompleteFallbackScript =
    "() => { const el = document.querySelector('div.tail_btn #btn_close') || "
    "document.querySelector('#btn_close'); if (!el) return false; el.click(); return true; }";

constexpr const char* kDiagnosticsScript = R"JS(() => {
  const visible = (el) => {
    const style = getComputedStyle(el);
    const r = el.getBoundingClientRect();
    return style.display !== 'none' && style.visibility !== 'hidden' && r.width > 0 && r.height > 0;
  };
  const box = (el) => {
    if (!el) return null;
    const r = el.getBoundingClientRect();
    return { x: Math.round(r.x), y: Math.round(r.y), w: Math.round(r.width), h: Math.round(r.height) };
  };
  const all = Array.from(document.querySelectorAll('#btn_submit'));
  const shown = all.filter(visible);
  const picked = shown[0] || all[0] || null;
  return {
    totalBtnSubmit: all.length,
    visibleBtnSubmit: shown.length,
    pickedText: picked ? (picked.innerText || '').trim() : '',
    pickedDisabled: !!picked && (picked.disabled === true || picked.hasAttribute('disabled')),
    pickedRect: box(picked),
    tailRect: box(document.querySelector('div.tail_btn')),
    signRect: box(document.querySelector('div.sign_box')),
  };
})JS";

std::string json_or_empty(const nlohmann::ordered_json& result, const char* key) {
    const auto it = result.find(key);
    if (it == result.end()) return "null";
    if (it->is_string()) return it->get<std::string>();
    return it->dump();
}

}  // namespace

bool TavnoAutomation::wait_for_dialog_after(int snapshot, int window_ms) {
    cdp::Page& p = current_page();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(window_ms);
    while (std::chrono::steady_clock::now() < deadline && _dialog_seq == snapshot) {
        try {
            p.wait_for_timeout(kPollMs);
        } catch (const std::exception&) {
            break;
        }
    }
    return _dialog_seq != snapshot;
}

void TavnoAutomation::_fill_signature_text(const std::string& confirmer) {
    cdp::Page& p = current_page();
    const cdp::Locator sign_box = p.locator("div.sign_box").first();
    if (sign_box.count() == 0) throw std::runtime_error("고객서명 영역(sign_box) 찾기 실패");

    try {
        sign_box.locator("button.btn_text").first().click(kTextModeClickMs);
    } catch (const std::exception&) {
        try {
            p.get_by_role("button", std::string("Text 입력")).click(kTextModeClickMs);
        } catch (const std::exception& e) {
            throw std::runtime_error(std::string("Text 입력 버튼 클릭 실패: ") + e.what());
        }
    }

    bool filled = false;
    for (const char* selector :
         {"div.sign_box textarea[name='cus_iden']", "textarea[name='cus_iden']"}) {
        const cdp::Locator input = p.locator(selector).first();
        try {
            try {
                input.scroll_into_view_if_needed(kInputScrollMs);
            } catch (const std::exception&) {
            }
            input.click(kInputClickMs);
            input.fill(confirmer);
            log(std::string("고객서명 확인자 입력: ") + selector + " = " + confirmer);
            filled = true;
            break;
        } catch (const std::exception&) {
        }
    }
    if (!filled) {
        for (const auto& name :
             {std::optional<std::string>("확인자를 입력하세요"), std::optional<std::string>()}) {
            try {
                p.get_by_role("textbox", name).first().fill(confirmer);
                filled = true;
                break;
            } catch (const std::exception&) {
            }
        }
    }
    if (!filled) throw std::runtime_error("고객서명 확인자 입력창(cus_iden) 찾기 실패");

    for (int n = 1; n <= kSaves; ++n) {
        const std::string round = std::to_string(n);
        const int snapshot = _dialog_seq;
        log("고객서명 확인(저장) 버튼 클릭 시도(" + round + "/2): #btn_submit");
        _click_submit_save_button();
        if (!wait_for_dialog_after(snapshot, kSaveDialogWindowMs)) {
            std::string error = "확인(저장) " + round + "회차 클릭 후 알림창이 뜨지 않음";
            const std::string diagnostics = _collect_submit_button_diagnostics();
            if (!diagnostics.empty()) error += " / " + diagnostics;
            throw std::runtime_error(error);
        }
        log("고객서명 확인(저장) 버튼 클릭 완료(" + round + "/2): #btn_submit");
        _wait_1s("확인(저장) " + round + "회차 알림 확인 후");
    }
    log("고객서명 확인자 입력/저장(2회): " + confirmer);
}

void TavnoAutomation::_click_submit_save_button() {
    cdp::Page& p = current_page();
    try {
        p.locator("div.tail_btn").first().scroll_into_view_if_needed(kTailScrollMs);
    } catch (const std::exception&) {
    }
    for (const auto& selector : button_ladder("btn_submit")) {
        const cdp::Locator button = p.locator(selector).first();
        try {
            button.scroll_into_view_if_needed(kRungScrollMs);
        } catch (const std::exception&) {
        }
        try {
            _arm_next_dialog_auto_accept();
            button.click(kRungClickMs);
            return;
        } catch (const std::exception&) {
        }
    }
    _arm_next_dialog_auto_accept();
    try {
        if (p.evaluate(kSaveFallbackScript) == true) return;
    } catch (const std::exception&) {
    }
    throw std::runtime_error("확인(저장) 버튼(#btn_submit) 클릭 실패");
}

void TavnoAutomation::_click_complete_button_and_confirm() {
    cdp::Page& p = current_page();
    try {
        p.locator("div.tail_btn").first().scroll_into_view_if_needed(kTailScrollMs);
    } catch (const std::exception&) {
    }
    const int snapshot = _dialog_seq;
    bool clicked = false;
    for (const auto& selector : button_ladder("btn_close")) {
        const cdp::Locator button = p.locator(selector).first();
        try {
            button.scroll_into_view_if_needed(kRungScrollMs);
        } catch (const std::exception&) {
        }
        log("완료 버튼 클릭 시도: " + selector);
        try {
            _arm_next_dialog_auto_accept();
            button.click(kRungClickMs);
            log("완료 버튼 클릭 완료: " + selector);
            clicked = true;
            break;
        } catch (const std::exception&) {
        }
    }
    if (!clicked) {
        log("완료 버튼 클릭 시도: JS fallback");
        _arm_next_dialog_auto_accept();
        try {
            if (p.evaluate(kCompleteFallbackScript) == true) {
                log("완료 버튼 클릭 완료: JS fallback");
                clicked = true;
            }
        } catch (const std::exception&) {
        }
    }
    if (!clicked) throw std::runtime_error("완료 버튼(#btn_close) 클릭 실패");
    if (!wait_for_dialog_after(snapshot, kCompleteDialogWindowMs))
        throw std::runtime_error("완료 클릭 후 알림창이 뜨지 않음");
    _wait_1s("완료 알림 확인 후");
}

std::string TavnoAutomation::_collect_submit_button_diagnostics() {
    try {
        const auto result = current_page().evaluate(kDiagnosticsScript);
        if (!result.is_object()) return {};
        const auto picked_text = result.find("pickedText");
        return "btn_submit 전체=" + json_or_empty(result, "totalBtnSubmit") +
               " visible=" + json_or_empty(result, "visibleBtnSubmit") + ", 버튼텍스트='" +
               (picked_text != result.end() && picked_text->is_string()
                    ? picked_text->get<std::string>()
                    : std::string()) +
               "', disabled=" + json_or_empty(result, "pickedDisabled") +
               ", btnRect=" + json_or_empty(result, "pickedRect") +
               ", tailRect=" + json_or_empty(result, "tailRect") +
               ", signRect=" + json_or_empty(result, "signRect");
    } catch (const std::exception& e) {
        return std::string("진단수집실패: ") + e.what();
    }
}

}  // namespace tavno
