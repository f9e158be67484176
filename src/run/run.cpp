#include "run/run.hpp"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "jobs/row_check.hpp"
#include "portal/pre_check.hpp"
#include "portal/run_row.hpp"
#include "portal/tavno_automation.hpp"

namespace tavno {

Run::Run(const std::filesystem::path& root, ConfigRecord settings, const JobList& table,
         const std::vector<std::size_t>& positions, std::shared_ptr<JobResultQueue> results,
         Log log)
    : settings_(std::make_unique<const ConfigRecord>(std::move(settings))),
      results_(std::move(results)),
      log_(std::move(log)),
      record_(std::make_unique<RunRecord>(root, *settings_, table.records(), positions, log_)),
      latest_results_(positions.size()) {
    take_rows(table, positions);
}

Run::Run(PreCheckOnly, ConfigRecord settings, const JobList& table,
         const std::vector<std::size_t>& positions, std::shared_ptr<JobResultQueue> results,
         Log log)
    : settings_(std::make_unique<const ConfigRecord>(std::move(settings))),
      kind_(Kind::pre_check),
      results_(std::move(results)),
      log_(std::move(log)),
      latest_results_(positions.size()) {
    take_rows(table, positions);
    const std::vector<std::vector<std::size_t>> same_serial =
        rows_with_same_serial(table.records());
    for (const std::size_t position : positions) same_serial_.push_back(same_serial.at(position));
}

Run::~Run() = default;

void Run::take_rows(const JobList& table, const std::vector<std::size_t>& positions) {
    for (const std::size_t position : positions) {
        const JobRecord& job = table[position];
        const JobList::RowId id = table.id_at(position);
        index_.emplace(id, rows_.size());
        rows_.push_back({position, "[" + std::to_string(rows_.size() + 1) + "] "});
        taken_.push_back(run_row_of(id, job));
        taken_.back().earlier = table.result(position);
    }
}

std::shared_ptr<Run> Run::pre_check(ConfigRecord settings, const JobList& table,
                                    const std::vector<std::size_t>& positions,
                                    std::shared_ptr<JobResultQueue> results, Log log) {
    return std::shared_ptr<Run>(new Run(PreCheckOnly{}, std::move(settings), table, positions,
                                        std::move(results), std::move(log)));
}

std::filesystem::path Run::folder() const {
    return record_ ? record_->folder() : std::filesystem::path();
}

void Run::execute(TavnoAutomation& session) {
    began();
    std::optional<RunEnd> end;
    std::string failure;
    struct MarkEnded {
        Run& run;
        const std::optional<RunEnd>& end;
        const std::string& failure;
        ~MarkEnded() { run.ended(end, failure); }
    } mark_ended{*this, end, failure};
    try {
        end = go_through_rows(session);
    } catch (const std::exception& e) {
        failure = e.what();
        throw;
    }
}

RunEnd Run::go_through_rows(TavnoAutomation& session) {
    if (kind_ == Kind::run) return session.process_jobs(*settings_, taken_, control_, *this);
    // The files the rows name are read here, on the worker, not while the window waits.
    std::vector<RowToCheck> rows;
    for (std::size_t i = 0; i < taken_.size(); ++i) {
        RowToCheck row{taken_[i].id, taken_[i].serial, {}};
        if (!same_serial_[i].empty()) row.problems.push_back(same_serial_problem(same_serial_[i]));
        for (std::string& problem : row_problems(taken_[i].job))
            row.problems.push_back(std::move(problem));
        rows.push_back(std::move(row));
    }
    return session.pre_check(*settings_, rows, control_, *this);
}

void Run::began() {
    began_ = Clock::now().time_since_epoch().count();
    phase_ = Phase::running;
}

void Run::ended(std::optional<RunEnd> end, const std::string& reason) {
    working_ = -1;
    ended_at_ = Clock::now().time_since_epoch().count();
    if (record_) record_->run_ended(end, reason);
    // The end is in place before anyone can see the run as ended.
    end_ = end ? static_cast<int>(*end) : -1;
    phase_ = Phase::ended;
}

void Run::row_started(JobList::RowId row) {
    const std::optional<std::size_t> index = index_of(row);
    if (!index) return;
    working_ = static_cast<long long>(*index);
    if (!record_) return;
    // A row whose start is not on disk could, after a crash, pass for one never begun: it does
    // not begin, and the run ends here.
    const std::size_t position = rows_[*index].position;
    if (const auto failure = record_->row_started(position, taken_[*index].serial))
        throw std::runtime_error("실행 기록을 쓰지 못해 " + std::to_string(position + 1) +
                                 "행을 시작하지 않음: " + *failure);
}

void Run::row_finished(JobList::RowId row, const RowResult& result) {
    const std::optional<std::size_t> index = index_of(row);
    if (!index) return;
    const std::string& serial = taken_[*index].serial;
    // The table first: the result shows even when the record cannot take it.
    results_->put(row, serial, result);
    count(*index, result);
    working_ = -1;
    if (!record_) return;
    // Said once: the rows the run looks up again after a failure would only repeat it.
    const bool failed_before = record_->failed();
    const auto failure = record_->row_finished(rows_[*index].position, serial, result);
    if (!failure || failed_before) return;
    // The row is done and its result in the table; no further row is to run unrecorded.
    control_.request_stop();
    log_("실행 기록을 쓰지 못해 이 행 뒤에 멈춤: " + *failure);
}

void Run::count(std::size_t index, const RowResult& result) {
    std::lock_guard lock(counts_mutex_);
    std::optional<RowResult>& latest = latest_results_[index];
    if (latest) {
        counts_.remove(*latest);
    } else {
        ++done_;
        seconds_done_ += result.seconds;
    }
    latest = result;
    counts_.add(result);
}

std::optional<std::filesystem::path> Run::evidence_path(JobList::RowId row) {
    const std::optional<std::size_t> index = index_of(row);
    if (!index || !record_) return std::nullopt;
    return record_->evidence_path(rows_[*index].position, taken_[*index].serial,
                                  rows_[*index].log_prefix);
}

RunState Run::state() const {
    switch (phase_.load()) {
        case Phase::queued:
        case Phase::running:
            if (control_.stop_requested() || control_.abort_requested()) return RunState::stopping;
            return phase_ == Phase::queued ? RunState::queued : RunState::running;
        case Phase::ended:
            break;
    }
    return RunState::idle;
}

std::optional<RunEnd> Run::end() const {
    const int code = end_.load();
    if (code < 0) return std::nullopt;
    return static_cast<RunEnd>(code);
}

RunProgress Run::progress() const {
    RunProgress progress;
    progress.rows = rows();
    progress.pre_check = kind_ == Kind::pre_check;
    if (phase_ == Phase::queued) return progress;
    const Clock::rep began = began_;
    const Clock::rep ended_at = ended_at_;
    const Clock::time_point until =
        ended_at != 0 ? Clock::time_point(Clock::duration(ended_at)) : Clock::now();
    if (began != 0)
        progress.elapsed = std::chrono::duration_cast<std::chrono::seconds>(
            until - Clock::time_point(Clock::duration(began)));
    std::lock_guard lock(counts_mutex_);
    progress.done = done_;
    progress.counts = counts_;
    if (done_ > 0) progress.seconds_per_row = seconds_done_ / done_;
    return progress;
}

std::vector<RowResult> Run::results() const {
    std::lock_guard lock(counts_mutex_);
    std::vector<RowResult> results;
    for (const std::optional<RowResult>& result : latest_results_)
        if (result) results.push_back(*result);
    return results;
}

std::optional<JobList::RowId> Run::working_row() const {
    const long long index = working_;
    if (index < 0 || static_cast<std::size_t>(index) >= taken_.size()) return std::nullopt;
    return taken_[static_cast<std::size_t>(index)].id;
}

void Run::append_log(const std::string& lines) {
    if (record_) record_->append_log(lines);
}

std::optional<std::size_t> Run::index_of(JobList::RowId row) const {
    const auto found = index_.find(row);
    if (found == index_.end()) return std::nullopt;
    return found->second;
}

}  // namespace tavno
