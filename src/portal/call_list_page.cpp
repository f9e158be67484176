#include "portal/call_list_page.hpp"

#include <regex>

#include <nlohmann/json.hpp>

#include "browser/cdp.hpp"
#include "portal/page_helpers.hpp"
#include "portal/probe.hpp"

namespace tavno {

namespace {

constexpr int kFirstServerError = 500;

// The status the document was answered with (0 where the browser does not say), and its address:
// the browser shows a connection it could not make as a page of its own.
constexpr const char* kDocumentAnswerScript = R"(() => {
  const entry = performance.getEntriesByType('navigation')[0];
  return { url: location.href, status: (entry && entry.responseStatus) || 0 };
})";

// The menu items are found as the menu step clicks them: by role, links or buttons.
constexpr const char* kMenuScript = R"(() => {
  const fold = (text) => (text || '').replace(/\s+/g, ' ').trim().toLowerCase();
  return [...document.querySelectorAll('a[href], button, [role="link"], [role="button"]')].some(
      (el) => fold(el.getAttribute('aria-label') || el.innerText).includes('call list'));
})";

// The list has loaded when it shows a card's "Start Work", or, with no call left to show, the
// element the portal puts the cards in.
constexpr const char* kListScript = R"(() => {
  const shown = (el) => {
    const box = el.getBoundingClientRect();
    return box.width > 0 && box.height > 0 && getComputedStyle(el).visibility !== 'hidden';
  };
  const fold = (text) => (text || '').replace(/\s+/g, ' ').trim().toLowerCase();
  const startWork = [...document.querySelectorAll('a[href], button, [role="link"], [role="button"]')]
      .some((el) => shown(el) && fold(el.getAttribute('aria-label') || el.innerText)
                                     .includes('start work'));
  const holder = document.querySelector('[id*="call_list" i], [class*="call_list" i]');
  return startWork || (!!holder && getComputedStyle(holder).display !== 'none');
})";

bool page_says(const StepContext& ctx, const char* script) {
    bool yes = false;
    probe::best_effort([&] { yes = ctx.page.evaluate(script) == true; });
    return yes;
}

// The driver's words for a navigation that failed, as "net::ERR_CONNECTION_REFUSED".
std::string network_error_in(const std::string& text) {
    static const std::regex net_error(R"(net::[A-Z_]+)");
    std::smatch found;
    return std::regex_search(text, found, net_error) ? found.str() : std::string();
}

}  // namespace

void ensure_portal_answered(const StepContext& ctx) {
    nlohmann::ordered_json answer;
    // A page that cannot be asked is no sign of an error page; the step that needs it will say.
    probe::best_effort([&] { answer = ctx.page.evaluate(kDocumentAnswerScript); });
    if (!answer.is_object()) return;
    const int status = answer.value("status", 0);
    if (status >= kFirstServerError) throw PortalUnavailable(std::to_string(status));
    if (answer.value("url", std::string()).starts_with("chrome-error:"))
        throw PortalUnavailable("연결 실패");
}

void go_to_call_list(const StepContext& ctx, const std::string& call_list_url) {
    try {
        ctx.page.goto_url(call_list_url);
    } catch (const cdp::TimeoutError&) {
        if (ctx.browser_lost()) throw;
        throw PortalUnavailable("시간 초과");
    } catch (const cdp::Error& e) {
        const std::string network_error = network_error_in(e.what());
        if (network_error.empty() || ctx.browser_lost()) throw;
        throw PortalUnavailable(network_error);
    }
    ctx.log("My Call List 이동: " + call_list_url);
    ensure_portal_answered(ctx);
    ensure_session_alive(ctx);
}

void start_from_call_list(const StepContext& ctx, const std::string& call_list_url) {
    bool answered = true;
    try {
        ensure_portal_answered(ctx);
    } catch (const PortalUnavailable&) {
        answered = false;
    }
    if (answered && page_says(ctx, kMenuScript)) return;
    go_to_call_list(ctx, call_list_url);
}

bool call_list_shown(const StepContext& ctx) {
    try {
        ensure_portal_answered(ctx);
    } catch (const PortalUnavailable&) {
        return false;
    }
    return page_says(ctx, kMenuScript) && page_says(ctx, kListScript);
}

}  // namespace tavno
