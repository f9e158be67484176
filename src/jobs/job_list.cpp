#include "jobs/job_list.hpp"

#include <nlohmann/json.hpp>

namespace tavno {

namespace {

// A row that comes in brings its result only as the words it was stored with; a result that is
// not text is none.
RowResult stored_result_of(const JobRecord& record) {
    if (!record.is_object()) return {};
    const auto found = record.find("result_msg");
    if (found == record.end() || !found->is_string()) return {};
    return read_stored_result(found->get_ref<const std::string&>());
}

}  // namespace

JobRecord& JobList::operator[](size_t i) { return records_[i]; }

const JobRecord& JobList::operator[](size_t i) const { return records_[i]; }

void JobList::push_back(JobRecord record) {
    results_.push_back(stored_result_of(record));
    records_.push_back(std::move(record));
    ids_.push_back(next_id());
    if (!positions_stale_) positions_.emplace(ids_.back(), ids_.size() - 1);
}

void JobList::insert(size_t position, JobRecord record) {
    const auto at = static_cast<std::ptrdiff_t>(position);
    results_.insert(results_.begin() + at, stored_result_of(record));
    records_.insert(records_.begin() + at, std::move(record));
    ids_.insert(ids_.begin() + at, next_id());
    positions_stale_ = true;
}

void JobList::erase(size_t position) {
    const auto at = static_cast<std::ptrdiff_t>(position);
    records_.erase(records_.begin() + at);
    results_.erase(results_.begin() + at);
    ids_.erase(ids_.begin() + at);
    positions_stale_ = true;
}

void JobList::clear() {
    records_.clear();
    results_.clear();
    ids_.clear();
    positions_stale_ = true;
}

void JobList::assign(std::vector<JobRecord> records) {
    records_ = std::move(records);
    results_.clear();
    ids_.clear();
    for (const JobRecord& record : records_) {
        results_.push_back(stored_result_of(record));
        ids_.push_back(next_id());
    }
    positions_stale_ = true;
}

void JobList::update_all(std::vector<JobRecord> records) {
    if (records.size() != records_.size()) return assign(std::move(records));
    records_ = std::move(records);
}

void JobList::set_result(size_t i, RowResult result) {
    records_[i]["result_msg"] = result_words(result);
    results_[i] = std::move(result);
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
