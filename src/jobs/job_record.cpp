#include "job_record.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "value_rules.hpp"

namespace tavno {

namespace {

const nlohmann::ordered_json& member_or_null(const JobRecord& job, std::string_view key) {
    static const nlohmann::ordered_json null_value;
    if (!job.is_object()) return null_value;
    auto it = job.find(key);
    return it == job.end() ? null_value : *it;
}

}  // namespace

bool is_readonly_job_key(std::string_view key) {
    return std::find(READONLY_JOB_KEYS.begin(), READONLY_JOB_KEYS.end(), key) !=
           READONLY_JOB_KEYS.end();
}

const JobRecord& AUTO_JOB_DEFAULTS() {
    static const JobRecord defaults = {
        {"job_stb_time", ""},
        {"pur_job_time", ""},
        {"use_auto_calc", true},
        {"visit_type", METER_CHECK},
        {"act_cat", ""},
        {"vis_cat", ""},
        {"vis_obj", ""},
        {"handle", "미터 확인"},
        {"file1", ""},
        {"file2", ""},
        {"file3", ""},
        {"p_code", ""},
        {"c_code", ""},
        {"r_code", ""},
        {"d_code", ""},
        {"t_code", ""},
        {"complete_submit", false},
        {"c_meter", "0"},
        {"b_meter", "0"},
        {"result_msg", ""},
    };
    return defaults;
}

const VisitTypePreset* find_visit_type_preset(std::string_view visit_type) {
    for (const auto& preset : VISIT_TYPE_PRESETS)
        if (preset.visit_type == visit_type) return &preset;
    return nullptr;
}

std::string resolve_visit_type(const nlohmann::ordered_json& value,
                               const nlohmann::ordered_json& vis_obj) {
    std::string visit_type = trimmed(value_text(value));
    if (find_visit_type_preset(visit_type)) return visit_type;
    if (trimmed(value_text(vis_obj)) == PREVENTIVE_CHECK) return std::string(PREVENTIVE_CHECK);
    return std::string(METER_CHECK);
}

JobRecord& apply_visit_type_preset(JobRecord& job, bool force) {
    if (!job.is_object()) job = JobRecord::object();
    const std::string visit_type =
        resolve_visit_type(member_or_null(job, "visit_type"), member_or_null(job, "vis_obj"));
    job["visit_type"] = visit_type;
    const VisitTypePreset& preset = *find_visit_type_preset(visit_type);

    const std::pair<const char*, std::string_view> categories[] = {
        {"act_cat", preset.act_cat},
        {"vis_cat", preset.vis_cat},
        {"vis_obj", preset.vis_obj},
        {"p_code", preset.p_code},
    };
    for (const auto& [key, preset_value] : categories)
        if (force || is_blank(member_or_null(job, key))) job[key] = preset_value;

    // A handle that is one of the presets' own texts was not written by the user.
    const nlohmann::ordered_json& handle = member_or_null(job, "handle");
    const std::string handle_text = trimmed(value_text(handle));
    const bool preset_handle = std::any_of(VISIT_TYPE_PRESETS.begin(), VISIT_TYPE_PRESETS.end(),
                                           [&](const auto& p) { return p.handle == handle_text; });
    if (force || handle_text.empty() || preset_handle) job["handle"] = preset.handle;
    return job;
}

JobRecord normalize_job(const JobRecord& job, std::string_view default_pdf_file3) {
    JobRecord record = AUTO_JOB_DEFAULTS();
    if (job.is_object())
        for (const auto& [key, value] : job.items()) record[key] = value;

    for (const auto& column : EDITABLE_COLUMNS) {
        const std::string key(column.key);
        record[key] = value_text(member_or_null(record, key));
    }

    apply_visit_type_preset(record);

    if (!default_pdf_file3.empty() && is_blank(record["file3"]))
        record["file3"] = default_pdf_file3;

    record["use_auto_calc"] = value_flag(record["use_auto_calc"]);
    record["complete_submit"] = value_flag(record["complete_submit"]);
    return record;
}

}  // namespace tavno
