/*
 * Brings job rows into one uniform shape, whatever members they arrive with. The row is laid over
 * the defaults, or used where it stands if it already begins with their keys, and both ways end in
 * the same steps: table columns become text, the visit type's preset fills gaps, a default PDF may
 * fill attachment 3, and two flags become booleans. Visit types are first resolved to a key of the
 * preset table, which later steps rely on.
 */
#include "job_record.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "value_rules.hpp"

namespace tavno {

namespace {

// Returns a reference, to a shared null if the member is absent, so reading never adds a member to
// the row. Adding members to the row can invalidate it.
const nlohmann::ordered_json& member_or_null(const JobRecord& job, std::string_view key) {
    static const nlohmann::ordered_json null_value;
    if (!job.is_object()) return null_value;
    auto it = job.find(key);
    return it == job.end() ? null_value : *it;
}

// Writes the text unless the member holds exactly that text already: a normalized row then goes
// through normalization again without a single member being rebuilt.
void set_text(JobRecord& job, std::string_view key, std::string_view text) {
    const auto it = job.find(key);
    if (it != job.end() && it->is_string() && it->get_ref<const std::string&>() == text) return;
    job[std::string(key)] = std::string(text);
}

// A row whose members begin with the defaults' keys, in their order, is its own merge with the
// defaults: each default is overwritten in place by the row's value and the order stays.
bool starts_with_default_keys(const JobRecord& job) {
    if (!job.is_object()) return false;
    const auto& members = job.get_ref<const JobRecord::object_t&>();
    const auto& defaults = AUTO_JOB_DEFAULTS().get_ref<const JobRecord::object_t&>();
    // The size test must come first, because std::equal reads as many members as there are
    // defaults.
    return members.size() >= defaults.size() &&
           std::equal(defaults.begin(), defaults.end(), members.begin(),
                      [](const auto& d, const auto& m) { return d.first == m.first; });
}

// Everything normalizing does after the defaults have been merged in.
void normalize_merged(JobRecord& record, std::string_view default_pdf_file3) {
    for (const auto& column : EDITABLE_COLUMNS) {
        const auto it = record.find(column.key);
        // The text of a text is the text itself.
        if (it != record.end() && it->is_string()) continue;
        // The text is made before the write below, since adding a member can move the others and
        // invalidate the iterator.
        std::string text = value_text(it == record.end() ? nlohmann::ordered_json() : *it);
        record[std::string(column.key)] = std::move(text);
    }

    apply_visit_type_preset(record);

    if (!default_pdf_file3.empty() && is_blank(record["file3"]))
        record["file3"] = default_pdf_file3;

    record["use_auto_calc"] = value_flag(record["use_auto_calc"]);
    record["complete_submit"] = value_flag(record["complete_submit"]);
}

}  // namespace

// The order matters beyond display: starts_with_default_keys compares keys position by position,
// so a row stored in another order goes through the full merge.
const JobRecord& AUTO_JOB_DEFAULTS() {
    static const JobRecord defaults = {
        {"job_stb_time", ""},
        {"pur_job_time", ""},
        {"use_auto_calc", true},
        {"visit_type", kMeterCheck},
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
    };
    return defaults;
}

const VisitTypePreset* find_visit_type_preset(std::string_view visit_type) {
    for (const auto& preset : VISIT_TYPE_PRESETS)
        if (preset.visit_type == visit_type) return &preset;
    return nullptr;
}

// A known visit type wins, and vis_obj is asked only when it is unknown. An unknown type with
// vis_obj "예방점검" gives "예방점검"; with anything else there it gives "미터확인".
std::string resolve_visit_type(const nlohmann::ordered_json& value,
                               const nlohmann::ordered_json& vis_obj) {
    std::string visit_type = trimmed(value_text(value));
    if (find_visit_type_preset(visit_type)) return visit_type;
    if (trimmed(value_text(vis_obj)) == kPreventiveCheck) return std::string(kPreventiveCheck);
    return std::string(kMeterCheck);
}

JobRecord& apply_visit_type_preset(JobRecord& job, bool force) {
    if (!job.is_object()) job = JobRecord::object();
    const std::string visit_type =
        resolve_visit_type(member_or_null(job, "visit_type"), member_or_null(job, "vis_obj"));
    set_text(job, "visit_type", visit_type);
    // The pointer can't be null, because resolve_visit_type returns only keys of the preset table.
    const VisitTypePreset& preset = *find_visit_type_preset(visit_type);

    const std::pair<const char*, std::string_view> categories[] = {
        {"act_cat", preset.act_cat},
        {"vis_cat", preset.vis_cat},
        {"vis_obj", preset.vis_obj},
        {"p_code", preset.p_code},
    };
    // Without force, categories already filled stay, even those of another preset. A row switched
    // from "미터확인" to "예방점검" keeps "기타" in act_cat until force overwrites it with "서비스".
    for (const auto& [key, preset_value] : categories)
        if (force || is_blank(member_or_null(job, key))) set_text(job, key, preset_value);

    // A handle that is one of the presets' own texts was not written by the user.
    const nlohmann::ordered_json& handle = member_or_null(job, "handle");
    const std::string handle_text = trimmed(value_text(handle));
    const bool preset_handle = std::any_of(VISIT_TYPE_PRESETS.begin(), VISIT_TYPE_PRESETS.end(),
                                           [&](const auto& p) { return p.handle == handle_text; });
    // The default handle "미터 확인" thus becomes "예방점검" when the visit type is "예방점검", while a text
    // of the user's own stays unless forced.
    if (force || handle_text.empty() || preset_handle) set_text(job, "handle", preset.handle);
    return job;
}

JobRecord normalize_job(const JobRecord& job, std::string_view default_pdf_file3) {
    // Starting from the defaults puts their keys first. The row's values replace them in place,
    // and its other members follow in their own order. A row that is no object yields the
    // normalized defaults.
    JobRecord record = AUTO_JOB_DEFAULTS();
    if (job.is_object())
        for (const auto& [key, value] : job.items()) record[key] = value;
    normalize_merged(record, default_pdf_file3);
    return record;
}

void normalize_job_in_place(JobRecord& job, std::string_view default_pdf_file3) {
    if (!starts_with_default_keys(job)) {
        // The new record is complete before it replaces the row it was read from. It has already
        // been through normalize_merged, hence the return.
        job = normalize_job(job, default_pdf_file3);
        return;
    }
    normalize_merged(job, default_pdf_file3);
}

bool uses_auto_calc(const JobRecord& job) {
    // The test for the member must come first: reading an absent key from a const record is
    // undefined.
    return !job.contains("use_auto_calc") || value_flag(job["use_auto_calc"]);
}

// Duplicate checks and result matching compare this trimmed text, so "A1 " and "A1" count as the
// same serial.
std::string serial_of(const JobRecord& job) {
    if (!job.is_object() || !job.contains("serial_no")) return {};
    return trimmed(value_text(job["serial_no"]));
}

}  // namespace tavno
