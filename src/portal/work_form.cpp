// The work report form, filled from one row: a field the page lacks or refuses is logged or passed
// over, and only the signature at its end can stop the row.

#include <filesystem>

#include <nlohmann/json.hpp>

#include "browser/cdp.hpp"
#include "jobs/value_rules.hpp"
#include "portal/probe.hpp"
#include "portal/record_members.hpp"
#include "portal/tavno_automation.hpp"

namespace tavno {

namespace {

constexpr int kRoleButtonClickMs = 3000;
constexpr int kBodyClickMs = 800;

}  // namespace

std::vector<std::string> TavnoAutomation::_fill_work_form(const JobRecord& job_in) {
    cdp::Page& p = current_page();
    JobRecord job = job_in;
    apply_visit_type_preset(job);
    const auto text_of = [&](const char* key) { return value_text(member_or_null(job, key)); };

    const std::string act_cat = trimmed(text_of("act_cat"));
    const std::string vis_cat = trimmed(text_of("vis_cat"));
    const std::string vis_obj = trimmed(text_of("vis_obj"));
    const std::string handle = trimmed(text_of("handle"));

    // Every step the row asked for that did not take, named as the row's result names it.
    std::vector<std::string> unfinished;
    const auto fill = [&](const std::string& selector, const nlohmann::ordered_json& value) {
        step_boundary();
        if (!_fill_if_present(selector, value))
            unfinished.push_back("입력 실패/스킵 (" + selector + ")");
    };
    const auto select = [&](const std::string& selector, const std::string& value) {
        step_boundary();
        if (!_select_if_present(selector, value))
            unfinished.push_back("선택 실패/스킵 (" + selector + ")");
    };
    const auto attach = [&](const std::string& selector, const std::string& path) {
        step_boundary();
        if (_attach_file(selector, path)) return;
        std::error_code ignored;
        unfinished.push_back(std::filesystem::exists(path, ignored)
                                 ? "첨부파일 실패 (" + selector + ")"
                                 : "첨부파일 없음 (" + selector + "): " + path);
    };

    for (const char* key : {"mov_time", "arr_time", "job_fin_time", "job_stb_time"})
        fill(std::string("input[name=\"") + key + "\"]", member_or_null(job, key));

    step_boundary();
    const bool auto_calc = !job.contains("use_auto_calc") || value_flag(job["use_auto_calc"]);
    if (auto_calc)
        _click_if_exists_by_role("button", "자동계산");
    else
        fill("input[name=\"pur_job_time\"]", member_or_null(job, "pur_job_time"));

    select("select[name=\"act_cat\"]", act_cat);
    select("select[name=\"vis_cat\"]", vis_cat);
    // The portal only takes the meter-check objective after another one was chosen first; that
    // one is only a way there.
    if (vis_obj == METER_CHECK) _select_if_present("select[name=\"vis_obj\"]", "기타");
    select("select[name=\"vis_obj\"]", vis_obj);

    probe::best_effort([&] { p.locator("body").first().click(kBodyClickMs); });

    for (const char* key : {"p_code", "c_code", "r_code", "d_code", "t_code"})
        fill(std::string("input[name=\"") + key + "\"]", member_or_null(job, key));

    step_boundary();
    std::vector<probe::Candidate> work_text_boxes;
    for (const char* selector :
         {"textarea[name=\"handle\"]", "textarea", "div[contenteditable=\"true\"]"})
        work_text_boxes.push_back(
            {selector, [&, selector] { p.locator(selector).first().fill(handle); }});
    if (probe::first_that_works(work_text_boxes))
        log("입력: 작업내용 = " + handle);
    else if (!handle.empty())
        unfinished.push_back("입력 실패/스킵 (작업내용)");

    fill("input[name=\"c_meter\"]", member_or_null(job, "c_meter"));
    fill("input[name=\"b_meter\"]", member_or_null(job, "b_meter"));

    attach("#file1", text_of("file1"));
    attach("#file2", text_of("file2"));
    attach("#file3", text_of("file3"));

    const std::string confirmer = trimmed(text_of("confirmer"));
    if (!confirmer.empty()) _fill_signature_text(confirmer);
    return unfinished;
}

bool TavnoAutomation::_select_if_present(const std::string& selector,
                                         const nlohmann::ordered_json& value) {
    cdp::Page& p = current_page();
    const std::string text = trimmed(value_text(value));
    if (text.empty()) return true;
    // Labels and values are looked for at once: a select that shows other labels than the row's
    // texts is picked by value without first waiting out the time limit for a label.
    std::optional<cdp::OptionMatch> matched;
    const auto failure =
        probe::failure_of([&] { matched = p.locator(selector).select_option(text); });
    if (failure) {
        log("선택 실패/스킵 (" + selector + "): " + *failure);
        return false;
    }
    log((*matched == cdp::OptionMatch::label ? "선택: " : "선택(value): ") + selector + " = " +
        text);
    return true;
}

void TavnoAutomation::_click_if_exists_by_role(const std::string& role, const std::string& name) {
    cdp::Page& p = current_page();
    probe::best_effort([&] { p.get_by_role(role, name).first().click(kRoleButtonClickMs); });
}

bool TavnoAutomation::_attach_file(const std::string& selector, const std::string& path) {
    cdp::Page& p = current_page();
    if (path.empty()) return true;
    std::error_code ignored;
    if (!std::filesystem::exists(path, ignored)) return false;
    const auto failure = probe::failure_of(
        [&] { p.locator(selector).set_input_files(std::filesystem::absolute(path)); });
    if (failure) {
        log("첨부파일 실패 (" + selector + "): " + *failure);
        return false;
    }
    log("첨부파일 설정: " + selector + " -> " + path);
    return true;
}

}  // namespace tavno
