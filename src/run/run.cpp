#include "run/run.hpp"

#include <cstdio>
#include <exception>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "jobs/row_check.hpp"
#include "jobs/value_rules.hpp"
#include "portal/pre_check.hpp"
#include "portal/record_members.hpp"
#include "portal/tavno_automation.hpp"

namespace tavno {

namespace {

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
        case RunEnd::browser_closed:
            return "browser_closed";
    }
    return "failed";
}

std::vector<std::size_t> positions_of(const std::vector<Run::TableRow>& rows) {
    std::vector<std::size_t> positions;
    positions.reserve(rows.size());
    for (const Run::TableRow& row : rows) positions.push_back(row.position);
    return positions;
}

}  // namespace

Run::Run(const std::filesystem::path& root, ConfigRecord settings,
         const std::vector<JobRecord>& table, std::vector<TableRow> rows,
         std::shared_ptr<JobResultQueue> results, Log log)
    : settings_(std::make_unique<const ConfigRecord>(std::move(settings))),
      captures_(rows.size(), Capture::not_asked),
      results_(std::move(results)),
      log_(std::move(log)),
      folder_(storage::create_run_folder(root, std::chrono::system_clock::now())),
      journal_(std::make_unique<storage::RunJournal>(folder_)),
      log_file_(std::make_unique<storage::RunLogFile>(folder_)),
      latest_results_(rows.size()) {
    journal_->run_started(*settings_, table, positions_of(rows));
    take_rows(table, rows);
}

Run::Run(PreCheckOnly, ConfigRecord settings, const std::vector<JobRecord>& table,
         std::vector<TableRow> rows, std::shared_ptr<JobResultQueue> results, Log log)
    : settings_(std::make_unique<const ConfigRecord>(std::move(settings))),
      kind_(Kind::pre_check),
      captures_(rows.size(), Capture::not_asked),
      results_(std::move(results)),
      log_(std::move(log)),
      latest_results_(rows.size()) {
    take_rows(table, rows);
    const std::vector<std::vector<std::size_t>> same_serial = rows_with_same_serial(table);
    for (const TableRow& row : rows) same_serial_.push_back(same_serial.at(row.position));
}

void Run::take_rows(const std::vector<JobRecord>& table, const std::vector<TableRow>& rows) {
    for (const TableRow& row : rows) {
        const JobRecord& job = table.at(row.position);
        rows_.push_back({row, trimmed(value_text(member_or_null(job, "serial_no")))});
        jobs_.push_back(job);
    }
}

std::shared_ptr<Run> Run::pre_check(ConfigRecord settings, const std::vector<JobRecord>& table,
                                    std::vector<TableRow> rows,
                                    std::shared_ptr<JobResultQueue> results, Log log) {
    return std::shared_ptr<Run>(new Run(PreCheckOnly{}, std::move(settings), table, std::move(rows),
                                        std::move(results), std::move(log)));
}

Run::~Run() {
    if (ended_ || journal_failure_ || !journal_) return;
    try {
        journal_->run_ended(end_name(RunEnd::aborted));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "실행 기록 끝을 쓰지 못함: %s\n", e.what());
    }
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
    if (kind_ == Kind::run) return session.process_jobs(*settings_, jobs_, control_, *this);
    // The files the rows name are read here, on the worker, not while the window waits.
    std::vector<RowToCheck> rows;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        RowToCheck row{rows_[i].serial, {}};
        if (!same_serial_[i].empty()) row.problems.push_back(same_serial_problem(same_serial_[i]));
        for (std::string& problem : row_problems(jobs_[i]))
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
    // A journal given up earlier has said so in the log already.
    (void)write([&] {
        if (end)
            journal_->run_ended(end_name(*end));
        else
            journal_->run_ended("failed", reason);
    });
    ended_ = true;
    // The end is in place before anyone can see the run as ended.
    end_ = end ? static_cast<int>(*end) : -1;
    phase_ = Phase::ended;
}

void Run::row_started(int row_index, const std::string& serial) {
    const Row* row = row_at(row_index);
    if (!row) return;
    working_ = row_index;
    // A row whose start is not on disk could, after a crash, pass for one never begun: it does
    // not begin, and the run ends here.
    if (const auto failure = write([&] { journal_->row_started(row->table.position, serial); }))
        throw std::runtime_error("실행 기록을 쓰지 못해 " +
                                 std::to_string(row->table.position + 1) +
                                 "행을 시작하지 않음: " + *failure);
}

void Run::row_finished(const RowOutcome& outcome) {
    const Row* row = row_at(outcome.row_index);
    if (!row) return;
    // The table first: the result shows even when the record cannot take it.
    results_->put(JobResultQueue::RunRow{row->table.id, row->serial}, outcome.ok, outcome.result);
    count(outcome);
    working_ = -1;
    // Said once: the rows the run looks up again after a failure would only repeat it.
    const bool failed_before = journal_failure_.has_value();
    const auto failure = write([&] {
        journal_->row_finished(row->table.position, outcome.serial, outcome.result,
                               outcome.warnings, outcome.seconds);
    });
    if (!failure || failed_before) return;
    // The row is done and its result in the table; no further row is to run unrecorded.
    control_.request_stop();
    log_("실행 기록을 쓰지 못해 이 행 뒤에 멈춤: " + *failure);
}

void Run::count(const RowOutcome& outcome) {
    // A pre-check's row passes or has a problem; a run's row succeeded when the portal took it.
    const auto succeeded = [this](const std::string& result) {
        return kind_ == Kind::pre_check ? result == std::string(kPreCheckPrefix) + ": 통과"
                                        : result.starts_with("성공");
    };
    std::lock_guard lock(counts_mutex_);
    std::optional<std::string>& latest =
        latest_results_[static_cast<std::size_t>(outcome.row_index)];
    if (latest) {
        --(succeeded(*latest) ? succeeded_count_ : failed_count_);
    } else {
        ++done_;
        seconds_done_ += outcome.seconds;
    }
    latest = outcome.result;
    ++(succeeded(*latest) ? succeeded_count_ : failed_count_);
}

std::optional<std::filesystem::path> Run::evidence_path(int row_index, const std::string& serial) {
    const Row* row = row_at(row_index);
    if (!row) return std::nullopt;
    // A row asks again when its completion fails after its form was kept: the same page, counted
    // once.
    Capture& capture = captures_[static_cast<std::size_t>(row_index)];
    if (capture == Capture::not_asked) {
        if (captured_rows_ < kMaxCapturedRows) {
            capture = Capture::kept;
            ++captured_rows_;
        } else {
            capture = Capture::left_out;
            log_("[" + std::to_string(row_index + 1) + "] 화면 저장 생략: 이 실행의 저장 한도 " +
                 std::to_string(kMaxCapturedRows) + "건");
        }
    }
    if (capture == Capture::left_out) return std::nullopt;
    return storage::evidence_path(folder_, row->table.position, serial);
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
    progress.succeeded = succeeded_count_;
    progress.failed = failed_count_;
    if (done_ > 0) progress.seconds_per_row = seconds_done_ / done_;
    return progress;
}

std::vector<std::string> Run::results() const {
    std::lock_guard lock(counts_mutex_);
    std::vector<std::string> results;
    for (const std::optional<std::string>& result : latest_results_)
        if (result) results.push_back(*result);
    return results;
}

int Run::rows_reported() const {
    std::lock_guard lock(counts_mutex_);
    return done_;
}

std::optional<JobList::RowId> Run::working_row() const {
    const Row* row = row_at(working_);
    if (!row) return std::nullopt;
    return row->table.id;
}

void Run::append_log(const std::string& lines) {
    if (!log_file_ || log_file_failed_) return;
    try {
        log_file_->append(lines);
    } catch (const std::exception& e) {
        // The journal holds what matters; the log file is the story around it.
        log_file_failed_ = true;
        log_("실행 로그 파일에 쓰지 못함: " + std::string(e.what()));
    }
}

std::optional<std::string> Run::write(const std::function<void()>& record) noexcept {
    if (!journal_) return std::nullopt;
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

const Run::Row* Run::row_at(int row_index) const {
    if (row_index < 0 || static_cast<std::size_t>(row_index) >= rows_.size()) return nullptr;
    return &rows_[static_cast<std::size_t>(row_index)];
}

}  // namespace tavno
