#pragma once
// The job list rebuilt from the serial numbers found in chosen text files.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "jobs/job_record.hpp"

namespace tavno {

// Serial lists are notes and exports of a few hundred kilobytes; the limit leaves room for a
// long export (the benchmarks read 50 MB) and refuses anything that is plainly not such a list.
inline constexpr std::size_t kMaxSerialTextBytes = std::size_t{64} << 20;

struct SerialTextImport {
    std::vector<JobRecord> jobs;
    size_t file_count = 0;
    size_t serial_count = 0;
};

// One row per distinct serial of the files, in the files' order, keeping the rows already
// listed for those serials. Throws Refusal for a file that cannot be read, is larger
// than kMaxSerialTextBytes, or is neither UTF-8 nor code page 949 (no later file is read then),
// and when the files hold more than kMaxJobs serials.
SerialTextImport jobs_from_serial_text_files(const std::vector<std::string>& paths,
                                             const std::vector<JobRecord>& jobs,
                                             std::string_view default_pdf_file3);
std::string serial_text_import_log_line(const SerialTextImport& result);

}  // namespace tavno
