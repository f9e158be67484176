/*
 * Keeps the records and their row ids in two vectors that match position for position, so a change
 * of length has to touch both. The id finds a row again after others were inserted or erased
 * before it.
 */
#include "shell/job_list.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace tavno {

JobRecord& JobList::operator[](size_t i) { return records_[i]; }

const JobRecord& JobList::operator[](size_t i) const { return records_[i]; }

void JobList::push_back(JobRecord record) {
    records_.push_back(std::move(record));
    ids_.push_back(next_id());
}

void JobList::insert(size_t position, JobRecord record) {
    // position may equal the size, which appends.
    records_.insert(records_.begin() + static_cast<std::ptrdiff_t>(position), std::move(record));
    ids_.insert(ids_.begin() + static_cast<std::ptrdiff_t>(position), next_id());
}

void JobList::erase(size_t position) {
    records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(position));
    ids_.erase(ids_.begin() + static_cast<std::ptrdiff_t>(position));
}

void JobList::clear() {
    records_.clear();
    ids_.clear();
}

void JobList::assign(std::vector<JobRecord> records) {
    records_ = std::move(records);
    ids_.clear();
    for (size_t i = 0; i < records_.size(); ++i) ids_.push_back(next_id());
}

void JobList::update_all(std::vector<JobRecord> records) {
    // With the count unchanged, row i keeps its id; otherwise old and new rows cannot be paired
    // and each gets a new one.
    if (records.size() != records_.size()) return assign(std::move(records));
    records_ = std::move(records);
}

std::optional<size_t> JobList::position_of(RowId id) const {
    // For ids {4, 7, 9}, id 9 gives position 2.
    const auto it = std::find(ids_.begin(), ids_.end(), id);
    if (it == ids_.end()) return std::nullopt;
    return static_cast<size_t>(it - ids_.begin());
}

}  // namespace tavno
