#pragma once
// A row as a run hands it to the portal: normalized once, when the run took it, and its serial
// read once then.

#include <string>

#include <nlohmann/json.hpp>

#include "jobs/job_list.hpp"
#include "jobs/job_record.hpp"
#include "jobs/row_result.hpp"

namespace tavno {

struct RunRow {
    JobList::RowId id = 0;
    // Trimmed of white space.
    std::string serial;
    JobRecord job;
    // What the row held when the run took it: a row whose completion may have gone through
    // keeps that mark when its call is no longer listed.
    RowResult earlier;
};

// The row as a run takes it: `job` as it stands, normalized by the caller.
RunRow run_row_of(JobList::RowId id, const JobRecord& job);

}  // namespace tavno
