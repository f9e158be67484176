#pragma once
// The work report form, filled from one row as the run normalized it: a field the page lacks or
// refuses is logged or passed over, and never stops the row.

#include <string>
#include <vector>

#include "jobs/job_record.hpp"
#include "portal/step_context.hpp"

namespace tavno {

// The steps the row asked for that did not get done, in order, named for the row's result.
std::vector<std::string> fill_work_form(const StepContext& ctx, const JobRecord& job);

}  // namespace tavno
