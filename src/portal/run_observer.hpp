#pragma once
// What the portal tells of a run's rows as they happen: each row's result, once. Called on the
// run's thread in row order, each before the run goes on; a row is its identity in the window's job
// list throughout. Every row the run takes is started and then finished once; a row the check after
// the last row looks up on the list is finished once more, and that result replaces the first. A
// call that throws ends the run with its error.

#include <filesystem>
#include <optional>

#include "jobs/job_list.hpp"
#include "jobs/row_result.hpp"

namespace tavno {

class RunObserver {
  public:
    virtual ~RunObserver() = default;
    virtual void row_started(JobList::RowId row) = 0;
    virtual void row_finished(JobList::RowId row, const RowResult& result) = 0;
    // Where the page of a row that failed or needs checking is kept: the PNG's path, the HTML
    // beside it with ".html"; none is kept when absent. Asked only when the page is about to be
    // kept, so that an observer may count the rows it keeps pages for.
    virtual std::optional<std::filesystem::path> evidence_path(JobList::RowId row) = 0;
};

}  // namespace tavno
