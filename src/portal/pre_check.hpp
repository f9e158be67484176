#pragma once
// The pre-check: the rows looked over against the call list before a run, with nothing changed on
// the portal. The list is loaded whole once and its open calls read once; each row then gets one
// result, "점검: 통과" or "점검: " with its first problem, and the log names every problem.

#include <string>
#include <vector>

#include "jobs/config_record.hpp"
#include "portal/run_control.hpp"
#include "portal/run_observer.hpp"
#include "portal/run_row.hpp"
#include "portal/step_context.hpp"

namespace tavno {

// A row as the pre-check takes it, with the problems found without the portal.
struct RowToCheck {
    const RunRow& row;
    std::vector<std::string> problems;
};

// On a page of the logged-in portal. Reports each row to `observer` as a run does, a pre-check's
// result. Ends early on a stop between rows, a request to end, an expired session or a lost
// browser; a list that cannot be read is every row's first problem instead. The list read, it
// settles the rows `to_settle` as the check after a run does.
RunEnd pre_check_rows(const StepContext& ctx, const ConfigRecord& config,
                      const std::vector<RowToCheck>& rows, const RunControl& control,
                      RunObserver& observer, const std::vector<RunRow>& to_settle = {});

}  // namespace tavno
