#pragma once
// The window's job list. Each row carries an identity that only this process knows, so a
// result of a run reaches the row it was started for even after rows were added, deleted or
// moved meanwhile. Identities are never written anywhere. Each row's result is kept as a value
// beside its record; the record's result_msg holds its words, for the table and the files.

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

    // Every row that enters gets a new identity, a copy of another row included, and the result
    // its result_msg holds, read back as stored text.
    void push_back(JobRecord record);
    void insert(size_t position, JobRecord record);
    void erase(size_t position);
    void clear();
    // A whole new list: every row is new.
    void assign(std::vector<JobRecord> records);
    // The same rows, each changed in place: identities and results stay.
    void update_all(std::vector<JobRecord> records);

    const RowResult& result(size_t i) const { return results_[i]; }
    const std::vector<RowResult>& results() const { return results_; }
    // Keeps the result and writes its words into the row's result_msg.
    void set_result(size_t i, RowResult result);

    RowId id_at(size_t i) const { return ids_[i]; }
    std::vector<RowId> ids() const { return ids_; }
    // Constant time once the rows stand still: a pump looks up every row it writes to.
    std::optional<size_t> position_of(RowId id) const;

  private:
    RowId next_id() { return ++last_id_; }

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
