#pragma once
// The window's job list. Each row carries an identity that only this process knows, so a
// result of a run reaches the row it was started for even after rows were added, deleted or
// moved meanwhile. Identities are never written anywhere. Each row's result is kept as a value
// beside its record, and only there: a record in the list holds the row's members, never its
// result's words. Rows that come from files bring their result as those words (result_msg), which
// the list reads once, as they enter, and takes out of the record.

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "jobs/job_record.hpp"
#include "jobs/row_result.hpp"

namespace tavno {

class JobList {
  public:
    using RowId = std::uint64_t;

    size_t size() const { return ids_.size(); }
    bool empty() const { return ids_.empty(); }
    // Replacing a row's record in place keeps its identity and its result; a row's result changes
    // through set_result alone.
    JobRecord& operator[](size_t i);
    const JobRecord& operator[](size_t i) const;
    const std::vector<JobRecord>& records() const { return records_; }

    // Every row that enters gets a new identity and the result its stored words give.
    void push_back(JobRecord stored);
    void insert(size_t position, JobRecord stored);
    // A copy of the row at `source`, its result included, right after it; the copy is a new row.
    void duplicate(size_t source);
    void erase(size_t position);
    void clear();
    // A whole new list of stored rows: every row is new.
    void assign(std::vector<JobRecord> stored);
    // A whole new list from an import, which keeps the work entered for the serials the list held:
    // a row whose serial the list held keeps that row's result too (of rows sharing a serial, the
    // last one's). Every row is new.
    void assign_keeping_results_by_serial(std::vector<JobRecord> records);
    // The same rows, each changed in place: identities and results stay.
    void update_all(std::vector<JobRecord> records);

    const RowResult& result(size_t i) const { return results_[i]; }
    const std::vector<RowResult>& results() const { return results_; }
    void set_result(size_t i, RowResult result) { results_[i] = std::move(result); }

    RowId id_at(size_t i) const { return ids_[i]; }
    std::vector<RowId> ids() const { return ids_; }
    // Constant time once the rows stand still: a pump looks up every row it writes to.
    std::optional<size_t> position_of(RowId id) const;

  private:
    RowId next_id() { return ++last_id_; }
    void insert_row(size_t position, JobRecord record, RowResult result);

    std::vector<JobRecord> records_;
    std::vector<RowResult> results_;
    std::vector<RowId> ids_;
    RowId last_id_ = 0;
    // Where each identity stands; rebuilt at the first look-up after rows were added, deleted or
    // replaced. The list lives on the window's thread only.
    mutable std::unordered_map<RowId, size_t> positions_;
    mutable bool positions_stale_ = true;
};

}  // namespace tavno
