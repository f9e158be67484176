#include "portal/run_row.hpp"

#include "jobs/value_rules.hpp"
#include "portal/record_members.hpp"

namespace tavno {

RunRow run_row_of(JobList::RowId id, const JobRecord& job) {
    return {id, trimmed(value_text(member_or_null(job, "serial_no"))), job, {}};
}

}  // namespace tavno
