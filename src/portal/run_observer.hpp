#pragma once
// What the portal tells of a run's rows as they happen, each by the run's own row (RunRow), so the
// listener needs no look-up of its own. Called on the run's thread in row order, each before the
// run goes on. Every row the run works is started and then finished once; a row the look at the
// list after the rows settles is finished once more, and that result replaces the first; a row
// the run only settles is finished once, never started. A call that throws ends the run with its
// error.

#include <filesystem>
#include <optional>

#include "jobs/row_result.hpp"
#include "portal/run_row.hpp"

namespace tavno {

class RunObserver {
  public:
    virtual ~RunObserver() = default;
    virtual void row_started(const RunRow& row) = 0;
    virtual void row_finished(const RunRow& row, const RowResult& result) = 0;
    // Where the page of a row that failed or needs checking is kept: the PNG's path, the HTML
    // beside it with ".html"; none is kept when absent. Asked only when the page is about to be
    // kept, so that an observer may count the rows it keeps pages for.
    virtual std::optional<std::filesystem::path> evidence_path(const RunRow& row) = 0;
};

}  // namespace tavno
