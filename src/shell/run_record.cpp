/*
 * Keeps one run's record in a folder of its own, a journal and a log file, and passes each row's
 * result on to the queue. The constructor journals the start, then each row is written as it
 * starts and finishes, and `ended` closes the record. Rows come in by their index within the run
 * and are journaled by their position in the table. Once a journal write has failed none is tried
 * again: a row about to start throws, a finished one asks the run to stop.
 */
#include "shell/run_record.hpp"

#include <cstdio>
#include <exception>
#include <stdexcept>

namespace tavno {

namespace {

std::vector<std::size_t> positions_of(const std::vector<RunRecord::TableRow>& rows) {
    std::vector<std::size_t> positions;
    positions.reserve(rows.size());
    for (const RunRecord::TableRow& row : rows) positions.push_back(row.position);
    return positions;
}

const char* end_name(RunEnd end) {
    switch (end) {
        case RunEnd::finished:
            return "finished";
        case RunEnd::stopped:
            return "stopped";
        case RunEnd::aborted:
            return "aborted";
        case RunEnd::session_expired:
            return "session_expired";
    }
    return "failed";
}

}  // namespace

RunRecord::RunRecord(const std::filesystem::path& root, const ConfigRecord& settings,
                     const std::vector<JobRecord>& table, std::vector<TableRow> run_rows,
                     RunControl& control, std::shared_ptr<JobResultQueue> results, Log log)
    : folder_(storage::create_run_folder(root, std::chrono::system_clock::now())),
      journal_(std::make_unique<storage::RunJournal>(folder_)),
      log_file_(std::make_unique<storage::RunLogFile>(folder_)),
      run_rows_(std::move(run_rows)),
      control_(control),
      results_(std::move(results)),
      log_(std::move(log)) {
    // Reads the member, since the `run_rows` parameter has been moved from by now.
    journal_->run_started(settings, table, positions_of(run_rows_));
}

// A record destroyed without `ended` is closed as aborted. An exception leaving a destructor would
// terminate the program, so a failed write only goes to stderr.
RunRecord::~RunRecord() {
    if (ended_ || journal_failure_) return;
    try {
        journal_->run_ended(end_name(RunEnd::aborted));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "실행 기록 끝을 쓰지 못함: %s\n", e.what());
    }
}

void RunRecord::began() { began_ = Clock::now().time_since_epoch().count(); }

void RunRecord::row_started(int row_index, const std::string& serial) {
    const TableRow* row = table_row(row_index);
    if (!row) return;
    working_ = row_index;
    // A row whose start is not on disk could, after a crash, pass for one never begun: it does
    // not begin, and the run ends here.
    if (const auto failure = write([&] { journal_->row_started(row->position, serial); }))
        throw std::runtime_error("실행 기록을 쓰지 못해 " + std::to_string(row->position + 1) +
                                 "행을 시작하지 않음: " + *failure);
}

void RunRecord::row_finished(const RowOutcome& outcome) {
    // Queued before the journal is touched, so a failed write cannot keep the result from the
    // table.
    results_->put(outcome.row_index, outcome.ok, outcome.result);
    working_ = -1;
    {
        // Sum and count change under one lock, so `seconds_per_row` cannot divide by a count that
        // misses a row.
        std::lock_guard lock(times_mutex_);
        seconds_done_ += outcome.seconds;
        ++rows_done_;
    }
    const TableRow* row = table_row(outcome.row_index);
    if (!row) return;
    const auto failure = write([&] {
        journal_->row_finished(row->position, outcome.serial, outcome.result, outcome.warnings,
                               outcome.seconds);
    });
    if (!failure) return;
    // The row is done and its result in the table; no further row is to run unrecorded.
    control_.request_stop();
    log_("실행 기록을 쓰지 못해 이 행 뒤에 멈춤: " + *failure);
}

std::optional<std::filesystem::path> RunRecord::evidence_path(int row_index,
                                                              const std::string& serial) const {
    const TableRow* row = table_row(row_index);
    if (!row) return std::nullopt;
    return storage::evidence_path(folder_, row->position, serial);
}

void RunRecord::ended(std::optional<RunEnd> end, const std::string& reason) {
    working_ = -1;
    // A journal given up earlier has said so in the log already.
    (void)write([&] {
        if (end)
            journal_->run_ended(end_name(*end));
        else
            journal_->run_ended("failed", reason);
    });
    // Set even when the write failed, so that the destructor adds no second end.
    ended_ = true;
}

std::optional<JobList::RowId> RunRecord::working_row() const {
    const TableRow* row = table_row(working_);
    if (!row) return std::nullopt;
    return row->id;
}

std::chrono::seconds RunRecord::elapsed() const {
    // One copy serves both the test and the subtraction; zero means `began` has not been called.
    const Clock::rep began = began_;
    if (began == 0) return std::chrono::seconds(0);
    return std::chrono::duration_cast<std::chrono::seconds>(
        Clock::now() - Clock::time_point(Clock::duration(began)));
}

std::optional<double> RunRecord::seconds_per_row() const {
    std::lock_guard lock(times_mutex_);
    // No mean before the first row, which also avoids dividing by zero; rows of 30 and 60 seconds
    // give 45.
    if (rows_done_ == 0) return std::nullopt;
    return seconds_done_ / rows_done_;
}

void RunRecord::append_log(const std::string& lines) {
    if (log_file_failed_) return;
    try {
        log_file_->append(lines);
    } catch (const std::exception& e) {
        // The journal holds what matters; the log file is the story around it.
        log_file_failed_ = true;
        // The flag is already set here, so a line that came back through `append_log` would return
        // at once.
        log_("실행 로그 파일에 쓰지 못함: " + std::string(e.what()));
    }
}

// Returns nothing on success, otherwise the first failure's text, which it keeps and returns to
// later callers without running `record`.
std::optional<std::string> RunRecord::write(const std::function<void()>& record) noexcept {
    if (journal_failure_) return journal_failure_;
    try {
        record();
        return std::nullopt;
    } catch (const std::exception& e) {
        journal_failure_ = e.what();
    } catch (...) {
        journal_failure_ = "알 수 없는 오류";
    }
    return journal_failure_;
}

const RunRecord::TableRow* RunRecord::table_row(int row_index) const {
    // The negative test comes first because -1, the mark for no working row, would turn into a
    // huge index when cast.
    if (row_index < 0 || static_cast<std::size_t>(row_index) >= run_rows_.size()) return nullptr;
    return &run_rows_[static_cast<std::size_t>(row_index)];
}

}  // namespace tavno
