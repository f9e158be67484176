#include "portal/run_row.hpp"

namespace tavno {

RunRow run_row_of(JobList::RowId id, const JobRecord& job) { return {id, serial_of(job), job, {}}; }

}  // namespace tavno
