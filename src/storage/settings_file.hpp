#pragma once
// The settings file: the window's settings without the password, and the whole job list.

#include <string>
#include <string_view>
#include <vector>

#include "jobs/config_record.hpp"
#include "jobs/job_list.hpp"
#include "jobs/job_record.hpp"
#include "jobs/success_words.hpp"

namespace tavno::storage {

// Writes config (its login_password left out, its taught success words kept) and jobs, each row
// with its result's words, to path (UTF-8), replacing any file there. Throws Refusal with an error
// box when the file cannot be written; the old file is then unchanged.
void save_settings_file(const std::string& path, const ConfigRecord& config, const JobList& jobs);

struct LoadedSettings {
    // The settings fields the file sets, in the file's order: texts for the text fields,
    // flags for headless and dry_run.
    std::vector<ConfigField> fields;
    // The success words the technician taught; none when the file has none. A member of another
    // shape holds none, and entries that are not words are dropped, as rows that are not objects
    // are: what the technician taught is worth less than the rest of the file.
    SuccessWords success_words;
    // The new job list, every row normalized, each with its result's words in result_msg, for the
    // job list to read as they enter; it replaces the old one even when empty.
    std::vector<JobRecord> jobs;
};

// Reads a settings file whole. A file that cannot be read, is not UTF-8 JSON, starts with a
// byte-order mark, is not an object, or whose config is not an object or jobs not an array is
// refused whole: throws Refusal with an error box naming the problem. So is a file beyond the
// sane sizes (256 MB, JSON limits, more than kMaxJobs rows) and one whose millisecond settings
// are not whole numbers within their range. Array elements that are not objects are dropped.
LoadedSettings load_settings_file(const std::string& path, std::string_view default_pdf_file3);

std::string settings_saved_line(const std::string& path);
std::string settings_loaded_line(const std::string& path);

}  // namespace tavno::storage
