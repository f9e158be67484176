/*
 * Indexes normalized job rows by serial so that an import can pick up existing rows or start new
 * ones.
 */
#include "jobs_by_serial.hpp"

#include <nlohmann/json.hpp>

#include "jobs/value_rules.hpp"

namespace tavno {

JobsBySerial::JobsBySerial(const std::vector<JobRecord>& jobs, std::string_view default_pdf_file3)
    : default_pdf_file3_(default_pdf_file3) {
    for (const JobRecord& row : jobs) {
        // Normalizing comes first, so the serial can be read as text below.
        JobRecord job = normalize_job(row, default_pdf_file3_);
        std::string serial = trimmed(job["serial_no"].get<std::string>());
        // Rows without a serial are not indexed.
        if (!serial.empty()) rows_.insert_or_assign(std::move(serial), std::move(job));
    }
}

JobRecord JobsBySerial::job_for(const std::string& serial) const {
    auto it = rows_.find(serial);
    if (it != rows_.end()) return it->second;
    return normalize_job({{"serial_no", serial}}, default_pdf_file3_);
}

}  // namespace tavno
