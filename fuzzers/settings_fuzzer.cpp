// Any bytes as a settings file: refused with a box, or loaded; and what loads, saved and loaded
// again, gives the same settings, rows and results.

#include <cstdint>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "jobs/config_record.hpp"
#include "jobs/job_list.hpp"
#include "jobs/refusal.hpp"
#include "scratch_file.hpp"
#include "storage/settings_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = tavno::fuzz::write_scratch_file("settings.json", data, size);
    tavno::storage::LoadedSettings loaded;
    try {
        loaded = tavno::storage::load_settings_file(path, "/d.pdf");
    } catch (const tavno::Refusal&) {
        return 0;
    }
    // Every field the file set makes a settings record; the password is never written.
    std::vector<tavno::ConfigField> fields;
    for (const auto& field : loaded.fields)
        if (field.key != "login_password") fields.push_back(field);
    const tavno::ConfigRecord config = tavno::build_config(fields);

    // The rows as the job list takes them in: each result read from its stored words once.
    tavno::JobList jobs;
    jobs.assign(loaded.jobs);
    const std::string again = tavno::fuzz::scratch_path("saved.json");
    tavno::storage::save_settings_file(again, config, jobs);
    const tavno::storage::LoadedSettings reloaded = tavno::storage::load_settings_file(again, "");
    tavno::JobList jobs_again;
    jobs_again.assign(reloaded.jobs);
    if (jobs_again.records() != jobs.records()) std::abort();
    if (jobs_again.results() != jobs.results()) std::abort();
    if (tavno::build_config(reloaded.fields) != config) std::abort();
    return 0;
}
