#include "storage/settings_file.hpp"

#include <optional>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "jobs/refusal.hpp"
#include "jobs/value_rules.hpp"
#include "storage/json_text.hpp"
#include "storage/whole_file.hpp"

namespace tavno::storage {

namespace {

// A full job list of kMaxJobs rows, each with a long result text and attachment paths, stays
// well below this.
constexpr std::size_t kMaxSettingsFileBytes = std::size_t{256} << 20;

// A number keeps its own digits, zero included (the text of a value would make 0 empty, and
// an empty timeout field means 15000).
std::string field_text(const nlohmann::ordered_json& value) {
    return value.is_number() ? value.dump() : value_text(value);
}

// The field a config member sets; the flag fields are those whose default is a flag.
std::optional<ConfigField> config_field(const std::string& key,
                                        const nlohmann::ordered_json& value) {
    const auto default_value = DEFAULT_CONFIG().find(key);
    if (default_value == DEFAULT_CONFIG().end()) return std::nullopt;
    // Only a JSON boolean: read as a flag of a value, the text "false" would be true, and the
    // browser would show or hide against what the file says.
    if (default_value->is_boolean()) {
        if (!value.is_boolean())
            throw std::runtime_error("\"" + key + "\" 값 " + value_excerpt(value.dump()) +
                                     "은(는) true 또는 false가 아닙니다.");
        return ConfigField{key, value.get<bool>()};
    }
    std::string text = field_text(value);
    // Checked here, not first when a command needs the settings: by then the file is long
    // closed, and a run could be refused after it had cleared every result.
    if (is_millisecond_setting(key)) millisecond_setting(key, text);
    return ConfigField{key, std::move(text)};
}

// A row as the file keeps it: its members, and its result as words in result_msg, which follows
// the members every normalized row starts with, where files have always had it.
JobRecord stored_row(const JobRecord& record, const RowResult& result) {
    const std::string& last_default =
        AUTO_JOB_DEFAULTS().get_ref<const JobRecord::object_t&>().back().first;
    JobRecord row = JobRecord::object();
    bool placed = false;
    for (const auto& [key, value] : record.items()) {
        row[key] = value;
        if (key != last_default) continue;
        row["result_msg"] = result_words(result);
        placed = true;
    }
    if (!placed) row["result_msg"] = result_words(result);
    return row;
}

LoadedSettings read_settings(const std::string& path, std::string_view default_pdf_file3) {
    const nlohmann::ordered_json document =
        parse_json_text(read_whole_file(path, kMaxSettingsFileBytes));
    if (!document.is_object())
        throw std::runtime_error("설정 파일의 최상위 값이 JSON 객체가 아닙니다.");
    LoadedSettings loaded;
    if (const auto config = document.find("config"); config != document.end()) {
        if (!config->is_object())
            throw std::runtime_error("설정 파일의 \"config\"가 JSON 객체가 아닙니다.");
        for (const auto& [key, value] : config->items())
            if (auto field = config_field(key, value)) loaded.fields.push_back(std::move(*field));
        loaded.success_words = success_words_of(*config);
    }
    if (const auto jobs = document.find("jobs"); jobs != document.end()) {
        if (!jobs->is_array())
            throw std::runtime_error("설정 파일의 \"jobs\"가 JSON 배열이 아닙니다.");
        if (jobs->size() > kMaxJobs)
            throw std::runtime_error("설정 파일의 작업이 100,000건을 넘습니다 (" +
                                     std::to_string(jobs->size()) + "건).");
        for (const auto& job : *jobs)
            if (job.is_object()) loaded.jobs.push_back(normalize_job(job, default_pdf_file3));
    }
    return loaded;
}

}  // namespace

void save_settings_file(const std::string& path, const ConfigRecord& config, const JobList& jobs) {
    nlohmann::ordered_json saved_config = config;
    saved_config.erase("login_password");
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (size_t i = 0; i < jobs.size(); ++i) rows.push_back(stored_row(jobs[i], jobs.result(i)));
    const nlohmann::ordered_json document = {{"config", saved_config}, {"jobs", std::move(rows)}};
    try {
        replace_file(path, json_text(document), FileAccess::usual);
    } catch (const std::runtime_error& error) {
        throw Refusal(Refusal::Kind::error, "설정 저장 실패",
                      std::string(error.what()) + "\n" + path);
    }
}

LoadedSettings load_settings_file(const std::string& path, std::string_view default_pdf_file3) {
    try {
        return read_settings(path, default_pdf_file3);
    } catch (const std::runtime_error& error) {
        throw Refusal(Refusal::Kind::error, "설정 불러오기 실패",
                      std::string(error.what()) + "\n" + path);
    }
}

std::string settings_saved_line(const std::string& path) { return "설정 저장: " + path; }

std::string settings_loaded_line(const std::string& path) { return "설정 불러오기: " + path; }

}  // namespace tavno::storage
