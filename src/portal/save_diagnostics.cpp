/*
 * Asks the page about its submit buttons with one script and turns the answer into a single line
 * of text for an error message. The script returns a plain object, the text helpers format its
 * members, and the collector absorbs a failed query so that the caller can still raise its own
 * error.
 */
#include "portal/save_diagnostics.hpp"

#include <nlohmann/json.hpp>

#include "browser/cdp.hpp"
#include "portal/probe.hpp"

namespace tavno {

namespace {

// Picks the first visible match, or the first of all when none is visible. Visible means displayed
// and of non-zero size, so a button scrolled out of the window still counts; its rectangle,
// relative to the viewport, shows that. With no match `pickedDisabled` is false and the rectangle
// null, so read them together with the total.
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

// A text member as it stands, anything else as JSON; a missing member reads as null.
std::string member_text(const nlohmann::ordered_json& result, const char* key) {
    const auto it = result.find(key);
    if (it == result.end()) return "null";
    if (it->is_string()) return it->get<std::string>();
    return it->dump();
}

std::string diagnostics_text(const nlohmann::ordered_json& result) {
    // Handled apart from member_text so that a missing or non-text label gives empty quotes, not
    // the word null.
    const auto picked_text = result.find("pickedText");
    return "btn_submit 전체=" + member_text(result, "totalBtnSubmit") +
           " visible=" + member_text(result, "visibleBtnSubmit") + ", 버튼텍스트='" +
           (picked_text != result.end() && picked_text->is_string()
                ? picked_text->get<std::string>()
                : std::string()) +
           "', disabled=" + member_text(result, "pickedDisabled") +
           ", btnRect=" + member_text(result, "pickedRect") +
           ", tailRect=" + member_text(result, "tailRect") +
           ", signRect=" + member_text(result, "signRect");
}

}  // namespace

std::string collect_submit_button_diagnostics(const StepContext& ctx) {
    std::string text;
    const auto failure = probe::failure_of([&] {
        const auto result = ctx.page.evaluate(kDiagnosticsScript);
        // An answer that is not an object leaves the text empty, which the caller must expect.
        if (result.is_object()) text = diagnostics_text(result);
    });
    return failure ? "진단수집실패: " + *failure : text;
}

}  // namespace tavno
