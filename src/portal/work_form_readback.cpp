/*
 * Compares the filled form with the row and throws when they differ. The row is first turned into
 * a list of asked values with their selectors, then one script reads the page's state for the
 * whole list, and the answers are matched back to the list by position. Each answer is judged
 * first on whether the field is there and usable, and then on its value, by a comparison that
 * depends on the field's kind. Problems are gathered over the whole list before the throw, so the
 * message names them together.
 */
#include "portal/work_form_readback.hpp"

#include <charconv>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "browser/cdp.hpp"
#include "jobs/bulk_changes.hpp"
#include "jobs/utf8_path.hpp"
#include "jobs/value_rules.hpp"
#include "portal/probe.hpp"
#include "portal/record_members.hpp"

namespace tavno {

namespace {

using nlohmann::ordered_json;

// (fields) -> for each {selectors, file, asked}: the page's answer, as FieldOnPage holds it. The
// first selector that matches anything is the field's, as the fill takes it; a file input is
// read where it is, since portals hide it behind a button of their own.
constexpr const char* kReadScript = R"((fields) => {
  const shown = (el) => {
    const style = getComputedStyle(el);
    const box = el.getBoundingClientRect();
    return style.display !== 'none' && style.visibility !== 'hidden' && box.width > 0 &&
           box.height > 0;
  };
  return fields.map((field) => {
    let all = [];
    for (const selector of field.selectors) {
      all = [...document.querySelectorAll(selector)];
      if (all.length > 0) break;
    }
    const visible = all.filter(shown);
    const answer = {matches: all.length, visible: visible.length};
    const el = field.file ? all[0] : (visible.length === 1 ? visible[0] : null);
    if (!el) return answer;
    answer.disabled = el.disabled === true || el.hasAttribute('disabled');
    if (field.file) {
      answer.files = [...(el.files || [])].map((file) => file.name);
    } else if (el.tagName === 'SELECT') {
      const chosen = el.selectedOptions[0];
      answer.value = el.value;
      answer.label = chosen ? chosen.text.trim() : '';
      answer.offered = [...el.options].some(
          (option) => option.value === field.asked || option.text.trim() === field.asked);
    } else {
      answer.value = 'value' in el ? el.value : el.innerText;
    }
    return answer;
  });
})";

// Reads a number after dropping commas and spaces, so "1,200" and "1200" both give 1200. The whole
// remaining text must parse: "1200x" gives nothing, and so does an empty text.
std::optional<double> number_in(std::string text) {
    std::erase_if(text, [](char c) { return c == ',' || c == ' '; });
    double number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return number;
}

// Turns the parser's exception into an empty result, so that a time that cannot be read falls back
// to a text comparison in holds instead of ending the read-back.
std::optional<int> minutes_in(const std::string& text) {
    try {
        return parse_hhmm_to_minutes(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Line ends as a text box keeps them, white space around ignored.
std::string plain_text(std::string_view text) {
    std::string plain;
    for (const char c : text)
        if (c != '\r') plain += c;
    return trimmed(plain);
}

// Times and numbers are compared by value only when both sides can be read; otherwise the trimmed
// texts must be equal. A blank meter on the page therefore does not pass for an asked 0: it reads
// as no number, and "0" differs from "".
bool holds(const FormField& field, const std::string& asked, const FieldOnPage& on_page) {
    const std::string shown = trimmed(on_page.value);
    switch (field.kind) {
        case FieldKind::time: {
            const auto want = minutes_in(asked);
            const auto have = minutes_in(shown);
            return want && have ? *want == *have : asked == shown;
        }
        case FieldKind::number: {
            const auto want = number_in(asked);
            const auto have = number_in(shown);
            return want && have ? *want == *have : asked == shown;
        }
        case FieldKind::select:
            return asked == shown || asked == on_page.label;
        // A file input exposes bare names, not the path the row gives, so only the last part of
        // the asked path is compared. One match among the held files is enough.
        case FieldKind::file: {
            const std::string name = utf8_text(path_from_utf8(asked).filename());
            for (const std::string& file : on_page.files)
                if (file == name) return true;
            return false;
        }
        case FieldKind::text:
        case FieldKind::work_text:
            break;
    }
    return plain_text(asked) == plain_text(on_page.value);
}

std::string shown_words(const FormField& field, const FieldOnPage& on_page) {
    std::string shown = trimmed(
        field.kind == FieldKind::select && !on_page.label.empty() ? on_page.label : on_page.value);
    // The script sends no value for a file input, so the text starts empty and is built from the
    // file names, joined by commas.
    if (field.kind == FieldKind::file) {
        for (const std::string& file : on_page.files) shown += (shown.empty() ? "" : ", ") + file;
    }
    return shown.empty() ? "(빈칸)" : shown;
}

std::string asked_words(const FormField& field, const std::string& asked) {
    return field.kind == FieldKind::file ? utf8_text(path_from_utf8(asked).filename()) : asked;
}

// The field is held by value because the confirmer has no entry in kFormFields and gets one made
// up in asked_fields.
struct Asked {
    FormField field;
    std::vector<std::string> selectors;
    std::string value;
};

// What the row gave a value for, and the page was asked to take.
std::vector<Asked> asked_fields(const JobRecord& job, const std::string& confirmer) {
    std::vector<Asked> asked;
    for (const FormField& field : kFormFields) {
        // With auto-calc on, the fill pressed the portal's button instead of typing the row's
        // minutes, so there is no asked value to compare.
        if (field.key == "pur_job_time" && uses_auto_calc(job)) continue;
        std::string value =
            trimmed(value_text(member_or_null(job, std::string(field.key).c_str())));
        if (value.empty()) continue;
        // A file that is not there was never given to the page; the row names it already.
        std::error_code ignored;
        if (field.kind == FieldKind::file &&
            !std::filesystem::exists(path_from_utf8(value), ignored))
            continue;
        std::vector<std::string> selectors;
        // The work text gets the same candidates in the same order as the fill tries them; the
        // script settles on the first selector that matches anything.
        if (field.kind == FieldKind::work_text)
            for (const std::string_view box : kWorkTextBoxes) selectors.emplace_back(box);
        else
            selectors.emplace_back(field.selector);
        asked.push_back({field, std::move(selectors), std::move(value)});
    }
    if (!confirmer.empty()) {
        std::vector<std::string> boxes(std::begin(kConfirmerBoxes), std::end(kConfirmerBoxes));
        // The substance flag stays false here, so a page without a confirmer box is passed over by
        // field_problem rather than reported.
        asked.push_back({{"confirmer", kConfirmerBoxes[0], "확인자", FieldKind::text},
                         std::move(boxes),
                         confirmer});
    }
    return asked;
}

// The script leaves out keys that do not apply: with no single element to read it sends only the
// two counts. The defaults stand in for the rest, and offered defaults to true so that its absence
// is not taken for a missing option.
FieldOnPage field_on_page(const ordered_json& answer) {
    FieldOnPage on_page;
    on_page.matches = answer.value("matches", 0);
    on_page.visible = answer.value("visible", 0);
    on_page.disabled = answer.value("disabled", false);
    on_page.value = answer.value("value", std::string());
    on_page.label = answer.value("label", std::string());
    on_page.offered = answer.value("offered", true);
    if (const auto files = answer.find("files"); files != answer.end() && files->is_array())
        for (const auto& file : *files)
            if (file.is_string()) on_page.files.push_back(file.get<std::string>());
    return on_page;
}

}  // namespace

std::optional<std::string> field_problem(const FormField& field, const std::string& asked,
                                         const FieldOnPage& on_page) {
    const std::string name(field.name);
    // The order of these checks matters: the script reads a value only when exactly one match is
    // visible, so the count checks must come before the comparison, or an unread field would be
    // reported as blank.
    if (on_page.matches == 0) {
        if (!field.substance) return std::nullopt;
        return name + ": 입력란 없음";
    }
    // File inputs skip the visibility checks because the script reads the first match even when it
    // is hidden.
    if (field.kind != FieldKind::file) {
        if (on_page.visible == 0) return name + ": 입력란 숨김";
        if (on_page.visible > 1) return name + ": 입력란 " + std::to_string(on_page.visible) + "개";
    }
    if (on_page.disabled) return name + ": 입력란 비활성";
    // Checked before the value, so the result tells an option the page does not have from one that
    // was merely not chosen.
    if (field.kind == FieldKind::select && !on_page.offered)
        return name + ": 선택지 '" + asked + "' 없음";
    if (holds(field, asked, on_page)) return std::nullopt;
    return name + ": " + asked_words(field, asked) + " 요청, 화면 " + shown_words(field, on_page);
}

void read_back_work_form(const StepContext& ctx, const JobRecord& job,
                         const std::string& confirmer) {
    const std::vector<Asked> asked = asked_fields(job, confirmer);
    ordered_json fields = ordered_json::array();
    for (const Asked& a : asked)
        fields.push_back({{"selectors", a.selectors},
                          {"file", a.field.kind == FieldKind::file},
                          {"asked", a.value}});
    // All fields go in one call, so the answers describe the page at one moment. An error from the
    // call itself is not caught here and leaves the function.
    const ordered_json answers = ctx.page.evaluate(kReadScript, fields);
    std::string problems;
    for (std::size_t i = 0; i < asked.size(); ++i) {
        // An answer missing from the end of the reply counts as a field with no matches, which is
        // a problem only for a substance field.
        const FieldOnPage on_page = i < answers.size() ? field_on_page(answers[i]) : FieldOnPage{};
        if (const auto problem = field_problem(asked[i].field, asked[i].value, on_page))
            problems += (problems.empty() ? "" : ", ") + *problem;
    }
    if (!problems.empty()) throw FormNotAsAsked("입력 확인 실패 (" + problems + ")");
    ctx.log("입력 확인: " + std::to_string(asked.size()) + "개 항목이 화면과 같음");
}

}  // namespace tavno
