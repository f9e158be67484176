#pragma once
// A row as a run hands it to the portal, made once when the run takes it: its identity in the job
// list, its place in the run and in the table, the "[n] " its log lines begin with, its serial read
// once and its record normalized once. The portal's steps, the journal, the evidence names and the
// log all take the row's numbers from here.

#include <cstddef>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "jobs/job_list.hpp"
#include "jobs/job_record.hpp"
#include "jobs/row_result.hpp"

namespace tavno {

struct RunRow {
    JobList::RowId id = 0;
    // Its place among the rows the run works, from 0; its log lines say index + 1.
    std::size_t index = 0;
    // Where it stood in the table when the run took it: the journal and the evidence names go by
    // this.
    std::size_t position = 0;
    // "[n] " for a row the run works; "[표 n행] " for one it only looks up on the list.
    std::string log_prefix;
    // Trimmed of white space.
    std::string serial;
    JobRecord job;
    // What the row held when the run took it: a row whose completion may have gone through
    // keeps that mark when its call is no longer listed, and a success whose completion no run
    // looked up is settled by this run's look at the list.
    RowResult earlier;
    // False for a row the run does not work but only settles by the list after its rows.
    bool worked = true;
};

// The rows of `table` at `positions`, in that order, as a run works them: each as it stands,
// normalized by the caller.
std::vector<RunRow> run_rows_of(const JobList& table, const std::vector<std::size_t>& positions);
// The rows at `positions` that a run only settles by the list.
std::vector<RunRow> rows_to_settle_of(const JobList& table,
                                      const std::vector<std::size_t>& positions);

}  // namespace tavno
