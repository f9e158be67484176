#pragma once
// When a run ends: a completion dialog says the portal answered, not that the call was closed.
// The list is loaded once and every completed row whose call still offers "Start Work" is turned
// into a row to check by hand; the list trusted only where it visibly loaded. A row's result from
// here replaces the one it had; the page now shows the whole list, not the row, so none is kept.

#include <functional>
#include <string>
#include <vector>

#include "jobs/config_record.hpp"
#include "portal/run_observer.hpp"
#include "portal/step_context.hpp"

namespace tavno {

// A row whose completion the portal acknowledged, to be looked for on the list at the end.
struct CompletedRow {
    JobList::RowId id;
    // "[n] ", as the row's own log lines begin.
    std::string log_prefix;
    std::string serial;
    // Its result already says what to check.
    bool flagged;
};

// The rows it finds still open, or cannot look up, are reported to `observer` once more. Throws
// SessionExpired or RunAborted when the run has to end on that. `stop_requested` ends the list's
// reading before its next page; the rows are then left unchecked.
void check_completed_rows(const StepContext& ctx, const ConfigRecord& config,
                          const std::vector<CompletedRow>& completed, RunObserver& observer,
                          const std::function<bool()>& stop_requested);
// When the list cannot be looked at (`why` says why), a completed row keeps its success only
// with a word of caution: each is reported to `observer` once more, those flagged already aside.
void leave_completed_rows_unchecked(const StepContext& ctx,
                                    const std::vector<CompletedRow>& completed,
                                    RunObserver& observer, const std::string& why);

}  // namespace tavno
