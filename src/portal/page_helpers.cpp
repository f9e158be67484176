/*
 * Small steps on the current page that turn a browser error into a log line, a false or nothing at
 * all, so that one stubborn field does not end the run by itself. Each browser call runs inside a
 * probe, and the steps keep no state between calls. The check for the login form is the exception:
 * it throws, and so has to be called outside a probe.
 */
#include "portal/page_helpers.hpp"

#include <filesystem>

#include <nlohmann/json.hpp>

#include "browser/cdp.hpp"
#include "jobs/value_rules.hpp"
#include "portal/field_element.hpp"
#include "portal/probe.hpp"

namespace tavno {

namespace {

constexpr int kWaitMs = 1000;
constexpr int kFillClickTimeoutMs = 2000;
constexpr int kRoleButtonClickMs = 3000;

}  // namespace

void wait_1s(const StepContext& ctx, const std::string& reason) {
    if (!reason.empty()) ctx.log("대기 1초: " + reason);
    probe::best_effort([&] { ctx.page.wait_for_timeout(kWaitMs); });
}

bool fill_if_present(const StepContext& ctx, const std::string& selector,
                     const nlohmann::ordered_json& value,
                     const std::optional<std::string>& shown_value) {
    const std::string text = value_text(value);
    // An empty value leaves the field as it is, without clearing it, and counts as success.
    if (text.empty()) return true;
    // Finding, clicking and filling share one probe: whichever fails first skips the rest and
    // gives the logged reason.
    const auto failure = probe::failure_of([&] {
        const cdp::Locator field = field_element(ctx, selector);
        field.click(kFillClickTimeoutMs);
        field.fill(text);
    });
    if (failure) {
        ctx.log("입력 실패/스킵 (" + selector + "): " + *failure);
        return false;
    }
    ctx.log("입력: " + selector + " = " + shown_value.value_or(text));
    return true;
}

bool select_if_present(const StepContext& ctx, const std::string& selector,
                       const nlohmann::ordered_json& value) {
    // Trimmed first, so a value of blanks alone selects nothing and counts as success.
    const std::string text = trimmed(value_text(value));
    if (text.empty()) return true;
    // Labels and values are looked for at once: a select that shows other labels than the row's
    // texts is picked by value without first waiting out the time limit for a label.
    std::optional<cdp::OptionMatch> matched;
    const auto failure =
        probe::failure_of([&] { matched = field_element(ctx, selector).select_option(text); });
    if (failure) {
        ctx.log("선택 실패/스킵 (" + selector + "): " + *failure);
        return false;
    }
    // Safe to dereference: without a failure, select_option has returned and set the match.
    ctx.log((*matched == cdp::OptionMatch::label ? "선택: " : "선택(value): ") + selector + " = " +
            text);
    return true;
}

void click_if_exists_by_role(const StepContext& ctx, const std::string& role,
                             const std::string& name) {
    probe::best_effort([&] { ctx.page.get_by_role(role, name).first().click(kRoleButtonClickMs); });
}

bool attach_file(const StepContext& ctx, const std::string& selector, const std::string& path) {
    if (path.empty()) return true;
    std::error_code ignored;
    // With an error code, exists answers false for a path it cannot examine instead of throwing
    // out of this step.
    if (!std::filesystem::exists(path, ignored)) return false;
    const auto failure = probe::failure_of(
        [&] { ctx.page.locator(selector).set_input_files(std::filesystem::absolute(path)); });
    if (failure) {
        ctx.log("첨부파일 실패 (" + selector + "): " + *failure);
        return false;
    }
    ctx.log("첨부파일 설정: " + selector + " -> " + path);
    return true;
}

// A saved session that expired brings the portal's login form back in place of the page asked for.
void ensure_session_alive(const StepContext& ctx) {
    // Stays false when the page cannot be asked, so a failed look does not pass for an expired
    // session. The throw comes after the probe, which would swallow it.
    bool login_form = false;
    probe::best_effort(
        [&] { login_form = ctx.page.locator("input[name=\"passwd\"]").first().is_visible(); });
    if (login_form) throw SessionExpired();
}

}  // namespace tavno
