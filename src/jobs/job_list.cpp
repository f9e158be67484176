/*
 * Keeps the window's rows as three parallel vectors, for records, results and identities, where
 * one index means one row in all of them. Rows that enter from stored data first give up their
 * result words, then get the next identity. Look-ups by identity go through a map that changes to
 * the rows mark as stale and the next look-up rebuilds.
 */
#include "jobs/job_list.hpp"

#include <string>

#include <nlohmann/json.hpp>

namespace tavno {

namespace {

// The result a stored row brings as its words, taken out of the record; a result that is not text
// is none.
RowResult take_stored_result(JobRecord& record) {
    if (!record.is_object()) return {};
    const auto found = record.find("result_msg");
    if (found == record.end()) return {};
    RowResult result =
        found->is_string() ? read_stored_result(found->get_ref<const std::string&>()) : RowResult{};
    // Erased even when it was not text, so no record keeps the member.
    record.erase(found);
    return result;
}

}  // namespace

JobRecord& JobList::operator[](size_t i) { return records_[i]; }

const JobRecord& JobList::operator[](size_t i) const { return records_[i]; }

void JobList::insert_row(size_t position, JobRecord record, RowResult result) {
    const auto at = static_cast<std::ptrdiff_t>(position);
    results_.insert(results_.begin() + at, std::move(result));
    records_.insert(records_.begin() + at, std::move(record));
    ids_.insert(ids_.begin() + at, next_id());
    // A row added at the end moves no other, so a current map needs just one more entry. Inserting
    // at 0 shifts every later position, which makes the map stale.
    if (position + 1 == ids_.size() && !positions_stale_)
        positions_.emplace(ids_.back(), position);
    else
        positions_stale_ = true;
}

void JobList::push_back(JobRecord stored) { insert(size(), std::move(stored)); }

void JobList::insert(size_t position, JobRecord stored) {
    RowResult result = take_stored_result(stored);
    insert_row(position, std::move(stored), std::move(result));
}

void JobList::duplicate(size_t source) {
    // The arguments are copied before insert_row starts, so the vectors may reallocate without
    // harm to the source row.
    insert_row(source + 1, records_[source], results_[source]);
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

// The identity counter runs on, so an identity from the old list can't match a new row.
void JobList::assign(std::vector<JobRecord> stored) {
    records_ = std::move(stored);
    results_.clear();
    ids_.clear();
    for (JobRecord& record : records_) {
        results_.push_back(take_stored_result(record));
        ids_.push_back(next_id());
    }
    positions_stale_ = true;
}

void JobList::assign_keeping_results_by_serial(std::vector<JobRecord> records) {
    std::unordered_map<std::string, RowResult> by_serial;
    for (size_t i = 0; i < size(); ++i)
        if (std::string serial = serial_of(records_[i]); !serial.empty())
            by_serial.insert_or_assign(std::move(serial), results_[i]);
    // The old results must be collected before this call, which replaces them.
    assign(std::move(records));
    for (size_t i = 0; i < size(); ++i)
        if (const auto earlier = by_serial.find(serial_of(records_[i])); earlier != by_serial.end())
            results_[i] = earlier->second;
}

void JobList::update_all(std::vector<JobRecord> records) {
    // With another count the rows can't be matched by position, so they enter as new ones. With
    // the same count the caller must keep the order, because results and identities stay where
    // they are.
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
