#include "jobs/job_list.hpp"

#include <nlohmann/json.hpp>

namespace tavno {

JobRecord& JobList::operator[](size_t i) { return records_[i]; }

const JobRecord& JobList::operator[](size_t i) const { return records_[i]; }

void JobList::push_back(JobRecord record) {
    records_.push_back(std::move(record));
    ids_.push_back(next_id());
    if (!positions_stale_) positions_.emplace(ids_.back(), ids_.size() - 1);
}

void JobList::insert(size_t position, JobRecord record) {
    records_.insert(records_.begin() + static_cast<std::ptrdiff_t>(position), std::move(record));
    ids_.insert(ids_.begin() + static_cast<std::ptrdiff_t>(position), next_id());
    positions_stale_ = true;
}

void JobList::erase(size_t position) {
    records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(position));
    ids_.erase(ids_.begin() + static_cast<std::ptrdiff_t>(position));
    positions_stale_ = true;
}

void JobList::clear() {
    records_.clear();
    ids_.clear();
    positions_stale_ = true;
}

void JobList::assign(std::vector<JobRecord> records) {
    records_ = std::move(records);
    ids_.clear();
    for (size_t i = 0; i < records_.size(); ++i) ids_.push_back(next_id());
    positions_stale_ = true;
}

void JobList::update_all(std::vector<JobRecord> records) {
    if (records.size() != records_.size()) return assign(std::move(records));
    records_ = std::move(records);
}

std::optional<size_t> JobList::position_of(RowId id) const {
    if (positions_stale_) {
        positions_.clear();
        positions_.reserve(ids_.size());
        for (size_t i = 0; i < ids_.size(); ++i) positions_.emplace(ids_[i], i);
        positions_stale_ = false;
    }
    const auto it = positions_.find(id);
    if (it == positions_.end()) return std::nullopt;
    return it->second;
}

}  // namespace tavno
