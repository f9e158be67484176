#pragma once
// When a run ends: a completion dialog says the portal answered, not that the call was closed.
// The list is loaded once and every completed row is settled by it (settled_by_list): a call
// still offering "Start Work" is a row to check by hand, one gone was completed. The list is
// trusted only where it visibly loaded. A row's result from here replaces the one it had; the page
// now shows the whole list, not the row, so none is kept.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "jobs/config_record.hpp"
#include "portal/run_control.hpp"
#include "portal/run_observer.hpp"
#include "portal/step_context.hpp"

namespace tavno {

// A row whose completion went out, or an earlier run's row whose completion no run looked up,
// with the result it holds now: looked for on the list at the end.
struct CompletedRow {
    const RunRow& row;
    RowResult result;
};

// The rows the list settles are reported to `observer` once more. Returns the end the run has to
// take when the list showed the login form or the window asked the run to end meanwhile; the rows
// are then left unchecked. `stop_requested` ends the list's reading before its next page; the
// rows are then left unchecked too, and the run's end is its own.
std::optional<RunEnd> check_completed_rows(const StepContext& ctx, const ConfigRecord& config,
                                           const std::vector<CompletedRow>& completed,
                                           RunObserver& observer,
                                           const std::function<bool()>& stop_requested);
// When the list cannot be looked at (`why` says why), a completed row keeps its success only
// with a word of caution (unsettled): each such row is reported to `observer` once more.
void leave_completed_rows_unchecked(const StepContext& ctx,
                                    const std::vector<CompletedRow>& completed,
                                    RunObserver& observer, const std::string& why);
// Each row the `open` calls settle reported to `observer` and logged; returns how many are still
// listed.
int settle_by_list(const StepContext& ctx, const std::vector<CompletedRow>& rows,
                   const std::set<std::string>& open, RunObserver& observer);

}  // namespace tavno
