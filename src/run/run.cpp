/*
 * Takes a run's rows out of the table at construction, then drives them through the portal session
 * and passes each reported result on. execute marks the run begun, hands the rows to the session
 * with the run itself as observer, and marks the end on the way out. state, end and working_row
 * read atomics that the worker sets, so they need no lock on the run. A pre-check takes the same
 * path without a record, which is why record_ is tested before each use.
 */
#include "run/run.hpp"

#include <nlohmann/json.hpp>

#include "jobs/row_check.hpp"
#include "jobs/row_choice.hpp"
#include "portal/pre_check.hpp"
#include "portal/tavno_automation.hpp"

namespace tavno {

// Members initialize in declaration order, so settings_ and log_ already hold the moved arguments
// when the record is built from them; the parameters themselves are spent by then.
Run::Run(const std::filesystem::path& root, ConfigRecord settings, const JobList& table,
         const std::vector<std::size_t>& positions, std::shared_ptr<JobResultQueue> results,
         Log log)
    : settings_(std::make_unique<const ConfigRecord>(std::move(settings))),
      rows_(run_rows_of(table, positions)),
      to_settle_(rows_to_settle_of(table, rows_to_settle(table.results(), positions))),
      results_(std::move(results)),
      log_(std::move(log)),
      record_(std::make_unique<RunRecord>(root, *settings_, table, positions, log_)),
      tally_(positions.size(), false) {}

Run::Run(PreCheckOnly, ConfigRecord settings, const JobList& table,
         const std::vector<std::size_t>& positions, std::shared_ptr<JobResultQueue> results,
         Log log)
    : settings_(std::make_unique<const ConfigRecord>(std::move(settings))),
      kind_(Kind::pre_check),
      rows_(run_rows_of(table, positions)),
      to_settle_(rows_to_settle_of(table, rows_to_settle(table.results(), positions))),
      results_(std::move(results)),
      log_(std::move(log)),
      tally_(positions.size(), true) {
    const std::vector<std::vector<std::size_t>> same_serial =
        rows_with_same_serial(table.records());
    // Reorders the lists from table order to run order, so that same_serial_[i] belongs to
    // rows_[i]: with positions 4 and 1, entry 0 is table row 4's.
    for (const std::size_t position : positions) same_serial_.push_back(same_serial.at(position));
}

Run::~Run() = default;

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
    // The destructor calls ended on a normal return and on a throw alike. It holds references, so
    // it sees what the try block stored: an end on return, or no end and the exception's text on a
    // throw.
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
    if (kind_ == Kind::run)
        return session.process_jobs(*settings_, rows_, control_, *this, to_settle_);
    // The files the rows name are read here, on the worker, not while the window waits.
    std::vector<RowToCheck> rows;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        RowToCheck row{rows_[i], {}};
        if (!same_serial_[i].empty()) row.problems.push_back(same_serial_problem(same_serial_[i]));
        for (std::string& problem : row_problems(rows_[i].job))
            row.problems.push_back(std::move(problem));
        rows.push_back(std::move(row));
    }
    return session.pre_check(*settings_, rows, control_, *this, to_settle_);
}

void Run::began() {
    tally_.began();
    phase_ = Phase::running;
}

void Run::ended(std::optional<RunEnd> end, const std::string& reason) {
    // Clears the working row even when an exception cut it off before its result. The tally's
    // clock stops before the record is written, so that write adds nothing to the elapsed time.
    working_ = -1;
    tally_.ended();
    if (record_) record_->run_ended(end, reason);
    // The end is in place before anyone can see the run as ended.
    end_ = end ? static_cast<int>(*end) : -1;
    phase_ = Phase::ended;
}

void Run::row_started(const RunRow& row) {
    working_ = static_cast<long long>(row.index);
    if (record_) record_->row_started(row);
}

void Run::row_finished(const RunRow& row, const RowResult& result) {
    // The table first: the result shows even when the record cannot take it.
    results_->put(row.id, row.serial, result);
    // A row not marked as worked still gets its result into the table and the record, but it stays
    // out of the counts and leaves working_ as it is.
    if (row.worked) {
        tally_.count(row.index, result);
        working_ = -1;
    }
    // The row is done and its result in the table; no further row is to run unrecorded.
    if (record_ && record_->row_finished(row, result)) control_.request_stop();
}

std::optional<std::filesystem::path> Run::evidence_path(const RunRow& row) {
    if (!record_) return std::nullopt;
    return record_->evidence_path(row);
}

RunState Run::state() const {
    switch (phase_.load()) {
        case Phase::queued:
        case Phase::running:
            // Tested before the phase is told apart, so a run asked to stop while still queued
            // shows as stopping too.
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

std::optional<JobList::RowId> Run::working_row() const {
    // Read once, so the range check and the lookup use the same index even if the worker moves on
    // in between.
    const long long index = working_;
    if (index < 0 || static_cast<std::size_t>(index) >= rows_.size()) return std::nullopt;
    return rows_[static_cast<std::size_t>(index)].id;
}

void Run::append_log(const std::string& lines) {
    if (record_) record_->append_log(lines);
}

}  // namespace tavno
