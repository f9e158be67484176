#include <filesystem>

#include <nlohmann/json.hpp>

#include "browser/cdp.hpp"
#include "jobs/value_rules.hpp"
#include "portal/tavno_automation.hpp"

namespace tavno {

namespace {

constexpr int kRoleButtonClickMs = 3000;
constexpr int kBodyClickMs = 800;

const nlohmann::ordered_json& member(const JobRecord& job, const char* key) {
    static const nlohmann::ordered_json absent;
    const auto it = job.find(key);
    return it == job.end() ? absent : *it;
}

}  // namespace

void TavnoAutomation::_fill_work_form(const JobRecord& job_in) {
    cdp::Page& p = current_page();
    JobRecord job = job_in;
    apply_visit_type_preset(job);

    const std::string act_cat = trimmed(value_text(member(job, "act_cat")));
    const std::string vis_cat = trimmed(value_text(member(job, "vis_cat")));
    const std::string vis_obj = trimmed(value_text(member(job, "vis_obj")));
    const std::string handle = trimmed(value_text(member(job, "handle")));

    for (const char* key : {"mov_time", "arr_time", "job_fin_time", "job_stb_time"})
        _fill_if_present(std::string("input[name=\"") + key + "\"]", member(job, key));

    const bool auto_calc = !job.contains("use_auto_calc") || value_flag(job["use_auto_calc"]);
    if (auto_calc)
        _click_if_exists_by_role("button", "자동계산");
    else
        _fill_if_present("input[name=\"pur_job_time\"]", member(job, "pur_job_time"));

    _select_if_present("select[name=\"act_cat\"]", act_cat);
    _select_if_present("select[name=\"vis_cat\"]", vis_cat);
    // The portal only takes the meter-check objective after another one was chosen first.
    if (vis_obj == METER_CHECK) _select_if_present("select[name=\"vis_obj\"]", "기타");
    _select_if_present("select[name=\"vis_obj\"]", vis_obj);

    try {
        p.locator("body").first().click(kBodyClickMs);
    } catch (const std::exception&) {
    }

    for (const char* key : {"p_code", "c_code", "r_code", "d_code", "t_code"})
        _fill_if_present(std::string("input[name=\"") + key + "\"]", member(job, key));

    for (const char* selector :
         {"textarea[name=\"handle\"]", "textarea", "div[contenteditable=\"true\"]"}) {
        try {
            p.locator(selector).first().fill(handle);
            log("입력: 작업내용 = " + handle);
            break;
        } catch (const std::exception&) {
        }
    }

    _fill_if_present("input[name=\"c_meter\"]", member(job, "c_meter"));
    _fill_if_present("input[name=\"b_meter\"]", member(job, "b_meter"));

    _attach_file("#file1", value_text(member(job, "file1")));
    _attach_file("#file2", value_text(member(job, "file2")));
    _attach_file("#file3", value_text(member(job, "file3")));

    const std::string confirmer = trimmed(value_text(member(job, "confirmer")));
    if (!confirmer.empty()) _fill_signature_text(confirmer);
}

void TavnoAutomation::_select_if_present(const std::string& selector,
                                         const nlohmann::ordered_json& value) {
    cdp::Page& p = current_page();
    const std::string text = trimmed(value_text(value));
    if (text.empty()) return;
    try {
        p.locator(selector).select_option_by_label(text);
        log("선택: " + selector + " = " + text);
        return;
    } catch (const std::exception&) {
    }
    try {
        p.locator(selector).select_option_by_value(text);
        log("선택(value): " + selector + " = " + text);
    } catch (const std::exception& e) {
        log("선택 실패/스킵 (" + selector + "): " + e.what());
    }
}

void TavnoAutomation::_click_if_exists_by_role(const std::string& role, const std::string& name) {
    cdp::Page& p = current_page();
    try {
        p.get_by_role(role, name).first().click(kRoleButtonClickMs);
    } catch (const std::exception&) {
    }
}

void TavnoAutomation::_attach_file(const std::string& selector, const std::string& path) {
    cdp::Page& p = current_page();
    std::error_code ignored;
    if (path.empty() || !std::filesystem::exists(path, ignored)) return;
    try {
        p.locator(selector).set_input_files(std::filesystem::absolute(path));
        log("첨부파일 설정: " + selector + " -> " + path);
    } catch (const std::exception& e) {
        log("첨부파일 실패 (" + selector + "): " + e.what());
    }
}

}  // namespace tavno
