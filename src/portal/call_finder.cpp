// The cards in the page are checked, and the list is scrolled or grown with its more-view button
// until the card shows or the list ends.

#include "portal/call_finder.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "browser/cdp.hpp"
#include "jobs/serial_tokens.hpp"
#include "jobs/value_rules.hpp"
#include "portal/call_cards.hpp"
#include "portal/call_list_page.hpp"
#include "portal/click_ladder.hpp"
#include "portal/covering_layer.hpp"
#include "portal/dialogs.hpp"
#include "portal/page_helpers.hpp"
#include "portal/probe.hpp"

namespace tavno {

namespace {

constexpr int kCallListMenuClickMs = 2500;
constexpr int kMyCallListMenuClickMs = 3500;
constexpr int kMaxAttempts = 40;
constexpr int kMaxAttemptsWithoutMetrics = 20;
constexpr double kWheelStep = 1200;
constexpr int kSettleMs = 400;
constexpr double kEndSlack = 8;
constexpr int kStallScrolls = 2;
constexpr int kMoreScrollMs = 1000;
constexpr int kMoreClickMs = 2000;
constexpr int kMoreWaitMs = 700;
constexpr int kCardTextMs = 800;
constexpr int kStartWorkClickMs = 1500;

constexpr const char* kMetricsScript =
    "() => ({ y: window.scrollY, h: document.documentElement.scrollHeight, vh: window.innerHeight "
    "})";

// The serial, taken literally, with no letter or digit directly before or after it.
std::string serial_pattern(const std::string& serial) {
    std::string escaped;
    for (char c : ascii_upper(serial)) {
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) escaped += '\\';
        escaped += c;
    }
    return "(^|[^A-Z0-9])" + escaped + "([^A-Z0-9]|$)";
}

struct PageMetrics {
    double y = 0;
    double h = 0;
    double vh = 0;
};

double number_member(const nlohmann::ordered_json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_number() ? it->get<double>() : 0;
}

std::optional<PageMetrics> page_metrics(cdp::Page& page) {
    std::optional<PageMetrics> metrics;
    probe::best_effort([&] {
        const auto result = page.evaluate(kMetricsScript);
        if (result.is_object())
            metrics = PageMetrics{number_member(result, "y"), number_member(result, "h"),
                                  number_member(result, "vh")};
    });
    return metrics;
}

// The same match the page's filter makes, on the card's text as read here.
bool contains_serial(const std::string& upper_text, const std::string& upper_serial) {
    size_t from = 0;
    const auto is_token_char = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    };
    while ((from = upper_text.find(upper_serial, from)) != std::string::npos) {
        const size_t end = from + upper_serial.size();
        const bool clean_start = from == 0 || !is_token_char(upper_text[from - 1]);
        const bool clean_end = end == upper_text.size() || !is_token_char(upper_text[end]);
        if (clean_start && clean_end) return true;
        ++from;
    }
    return false;
}

// A ladder's click that a layer took: the layer over any of its rungs closed, the ladder is looked
// at once more. Nothing is asked of the page while no layer is in the way.
LadderClick click_past_layers(const StepContext& ctx, const std::vector<ClickRung>& rungs,
                              int deadline_ms) {
    const LadderClick clicked = click_first_ready(ctx.page, rungs, {.deadline_ms = deadline_ms});
    if (clicked.outcome || !clicked.covered) return clicked;
    for (const ClickRung& rung : rungs) close_layer_over(ctx, rung.target);
    return click_first_ready(ctx.page, rungs, {.deadline_ms = deadline_ms});
}

// Presses the first "Start Work" of the card, else of its parent, else of its grandparent; a link
// before a button in each.
bool click_start_work_around(const StepContext& ctx, const cdp::Locator& card) {
    std::vector<ClickRung> rungs;
    for (const char* scope : {"", "xpath=..", "xpath=../.."}) {
        const cdp::Locator within = *scope ? card.locator(scope).first() : card;
        for (const char* role : {"link", "button"})
            rungs.push_back({std::string(*scope ? scope : "card") + " " + role,
                             within.get_by_role(role, std::string("Start Work")).first()});
    }
    return bool(click_past_layers(ctx, rungs, kStartWorkClickMs).outcome);
}

bool click_more_view_button_if_present(const StepContext& ctx) {
    cdp::Page& p = ctx.page;
    const auto press = [&](std::string label, cdp::Locator button) {
        return probe::Candidate{
            std::move(label), [button] {
                if (button.count() == 0) throw std::runtime_error("요소 없음");
                if (!button.is_visible()) throw std::runtime_error("보이지 않음");
                probe::best_effort([&] { button.scroll_into_view_if_needed(kMoreScrollMs); });
                button.click(kMoreClickMs);
            }};
    };
    const probe::Outcome pressed = probe::first_that_works({
        press("role=button[name=더보기]", p.get_by_role("button", std::string("더보기")).first()),
        press("button.btn_more", p.locator("button.btn_more").first()),
        press("button.more_view", p.locator("button.more_view").first()),
        press("button:has-text(\"더보기\")", p.locator("button:has-text(\"더보기\")").first()),
    });
    if (!pressed) return false;
    ctx.log("리스트 더보기 클릭");
    probe::best_effort([&] { p.wait_for_timeout(kMoreWaitMs); });
    return true;
}

// Shows more of the list: the more-view button, else a turn of the wheel. False once the list has
// nothing more to show. `stagnant` counts the scrolls in a row that moved nothing. At the end of
// the list the search gives up only after scrolls that moved nothing and with no more-view button
// left to press.
bool grow_list(const StepContext& ctx, int attempt, int& stagnant) {
    cdp::Page& p = ctx.page;
    if (click_more_view_button_if_present(ctx)) return true;

    const auto before = page_metrics(p);
    if (probe::failure_of([&] { p.mouse_wheel(0, kWheelStep); }))
        probe::best_effort([&] { p.keyboard_press("PageDown"); });
    probe::best_effort([&] { p.wait_for_timeout(kSettleMs); });
    const auto after = page_metrics(p);

    if (before && after) {
        const bool moved = after->y != before->y || after->h != before->h;
        const bool at_end = after->y + after->vh >= after->h - kEndSlack;
        stagnant = moved ? 0 : stagnant + 1;
        if (!at_end || stagnant < kStallScrolls) return true;
        if (!click_more_view_button_if_present(ctx)) return false;
        stagnant = 0;
        return true;
    }
    if (click_more_view_button_if_present(ctx)) return true;
    return attempt < kMaxAttemptsWithoutMetrics;
}

// The first card of this kind that holds the serial as one of its tokens and offers a
// "Start Work" in itself or around it.
bool click_start_work_in_cards(const StepContext& ctx, const char* kind,
                               const std::string& serial) {
    const std::string upper_serial = ascii_upper(serial);
    const cdp::Locator cards = ctx.page.locator(kind).filter_has_text(serial_pattern(serial));
    const int count = cards.count();
    for (int i = 0; i < count; ++i) {
        const cdp::Locator card = cards.nth(i);
        bool visible = true;
        probe::best_effort([&] { visible = card.is_visible(); });
        if (!visible) continue;

        std::string text;
        probe::best_effort([&] { text = ascii_upper(card.inner_text(kCardTextMs)); });
        if (!contains_serial(text, upper_serial)) continue;
        const auto serials = call_cards::serials_of(kind, text);
        if (std::find(serials.begin(), serials.end(), upper_serial) == serials.end()) continue;

        if (!click_start_work_around(ctx, card)) continue;
        ctx.log("시리얼 일치 카드에서 Start Work 클릭: " + serial + " (" + kind + ")");
        wait_1s(ctx, "Start Work 클릭 후");
        return true;
    }
    return false;
}

bool try_click_start_work_for_visible_serial(const StepContext& ctx, const std::string& serial) {
    for (const char* kind : call_cards::kKinds) {
        // Trouble with one kind of card (the page changing under the query) leaves the others; a
        // layer that stays over the card leaves none.
        bool clicked = false;
        try {
            clicked = click_start_work_in_cards(ctx, kind, serial);
        } catch (const LayerNotClosed&) {
            throw;
        } catch (...) {
        }
        if (clicked) return true;
    }
    return false;
}

bool click_start_work_in_list_by_serial(const StepContext& ctx, const std::string& serial_in) {
    const std::string serial = trimmed(serial_in);
    if (serial.empty()) return false;
    probe::best_effort([&] { ctx.page.evaluate("window.scrollTo(0, 0)"); });

    int stagnant = 0;
    for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
        ctx.step_boundary();
        if (try_click_start_work_for_visible_serial(ctx, serial)) {
            ctx.log("시리얼 항목 찾음: " + serial + " (스크롤 탐색 " + std::to_string(attempt) +
                    "회)");
            return true;
        }
        if (!grow_list(ctx, attempt, stagnant)) break;
    }
    ctx.log("시리얼 항목 미발견: " + serial + " (리스트 끝까지 스크롤)");
    return false;
}

// The portal shows its menu items as links or as buttons, depending on the page.
bool click_menu_item(const StepContext& ctx, const std::string& name, int timeout_ms) {
    std::vector<ClickRung> rungs;
    for (const char* role : {"link", "button"})
        rungs.push_back({role, ctx.page.get_by_role(role, name).first()});
    if (!click_past_layers(ctx, rungs, timeout_ms).outcome) return false;
    ctx.log("메뉴 클릭: " + name);
    return true;
}

void open_my_call_list_menu(const StepContext& ctx) {
    const bool call_list = click_menu_item(ctx, "Call List", kCallListMenuClickMs);
    if (call_list) wait_1s(ctx, "Call List 메뉴 후");
    const bool my_call_list = click_menu_item(ctx, "My Call List", kMyCallListMenuClickMs);
    if (my_call_list) wait_1s(ctx, "My Call List 메뉴 후");
    if (!call_list && !my_call_list) wait_1s(ctx, "메뉴 탐색 후");
}

}  // namespace

StartWorkPress open_job_by_serial(const StepContext& ctx, const std::string& serial) {
    // The previous row may have left the portal's login form, whose page has no menu to search.
    ensure_session_alive(ctx);
    ctx.step_boundary();
    open_my_call_list_menu(ctx);
    ensure_portal_answered(ctx);
    ensure_session_alive(ctx);
    ctx.step_boundary();
    StartWorkPress press{ctx.dialogs.count(), 0};
    probe::best_effort([&] {
        press.list_origin = ctx.page.evaluate("() => performance.timeOrigin").get<double>();
    });
    if (click_start_work_in_list_by_serial(ctx, serial)) return press;
    throw CallNotListed("시리얼 " + serial + " 항목(Start Work) 찾기 실패");
}

bool load_whole_list(const StepContext& ctx, const std::function<void()>& before_each_page) {
    int stagnant = 0;
    for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
        ctx.step_boundary();
        before_each_page();
        if (!grow_list(ctx, attempt, stagnant)) return true;
    }
    return false;
}

}  // namespace tavno
