#pragma once
// The job list rebuilt from the serial numbers found in chosen text files.

#include <string>
#include <string_view>
#include <vector>

#include "jobs/job_record.hpp"

namespace tavno {

struct SerialTextImport {
    std::vector<JobRecord> jobs;
    size_t file_count = 0;
    size_t serial_count = 0;
};

// One row per distinct serial of the files, in the files' order, keeping the rows already
// listed for those serials. Throws Refusal for a file that cannot be read or that is
// neither UTF-8 nor code page 949; no later file is read then.
SerialTextImport jobs_from_serial_text_files(const std::vector<std::string>& paths,
                                             const std::vector<JobRecord>& jobs,
                                             std::string_view default_pdf_file3);
std::string serial_text_import_log_line(const SerialTextImport& result);

}  // namespace tavno
