#pragma once
// A loaded list put behind the rows the user already has, instead of in their place.

#include <cstddef>
#include <string>
#include <vector>

#include "jobs/job_record.hpp"

namespace tavno {

struct AppendedJobs {
    // The rows to put behind the current ones.
    std::vector<JobRecord> jobs;
    std::size_t added = 0;
    // Loaded rows left out because the list has their serial already.
    std::size_t skipped = 0;
};

// Every loaded row whose trimmed serial none of the current rows has, in its order; a loaded row
// without a serial is always added. Refuses when the list would grow beyond kMaxJobs.
AppendedJobs append_new_serials(const std::vector<JobRecord>& current,
                                std::vector<JobRecord> loaded);

std::string appended_jobs_log_line(const AppendedJobs& result);

}  // namespace tavno
