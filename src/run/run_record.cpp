#include "run/run_record.hpp"

#include <chrono>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <system_error>

#include "storage/run_journal.hpp"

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

}  // namespace

RunRecord::RunRecord(const std::filesystem::path& root, const ConfigRecord& settings,
                     const JobList& table, const std::vector<std::size_t>& run_rows, Log log)
    : log_(std::move(log)),
      folder_(storage::create_run_folder(root, std::chrono::system_clock::now())) {
    try {
        journal_ = std::make_unique<storage::RunJournal>(folder_);
        log_file_ = std::make_unique<storage::RunLogFile>(folder_);
        journal_->run_started(settings, table, run_rows);
    } catch (...) {
        // A run that never started leaves no folder: it would hide an older run that a crash
        // left without an end, which the next start offers back.
        journal_.reset();
        log_file_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        throw;
    }
}

RunRecord::~RunRecord() {
    if (ended_ || failure_) return;
    try {
        journal_->run_ended(end_name(RunEnd::aborted));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "실행 기록 끝을 쓰지 못함: %s\n", e.what());
    }
}

void RunRecord::row_started(const RunRow& row) {
    if (const auto failure = write([&] { journal_->row_started(row.position, row.serial); }))
        throw std::runtime_error("실행 기록을 쓰지 못해 " + std::to_string(row.position + 1) +
                                 "행을 시작하지 않음: " + *failure);
}

bool RunRecord::row_finished(const RunRow& row, const RowResult& result) {
    // Said once: the rows the run looks up again after a failure would only repeat it.
    const bool failed_before = failure_.has_value();
    const auto failure = write([&] { journal_->row_finished(row.position, row.serial, result); });
    if (!failure || failed_before) return false;
    log_("실행 기록을 쓰지 못해 이 행 뒤에 멈춤: " + *failure);
    return true;
}

void RunRecord::run_ended(std::optional<RunEnd> end, const std::string& reason) {
    // A journal given up earlier has said so in the log already.
    (void)write([&] {
        if (end)
            journal_->run_ended(end_name(*end));
        else
            journal_->run_ended("failed", reason);
    });
    ended_ = true;
}

std::optional<std::filesystem::path> RunRecord::evidence_path(const RunRow& row) {
    // A row asks again when its completion fails after its form was kept: the same page, counted
    // once.
    const auto [decided, first_ask] = kept_pages_.try_emplace(row.position, false);
    if (first_ask) {
        decided->second = captured_rows_ < kMaxCapturedRows;
        if (decided->second)
            ++captured_rows_;
        else
            log_(row.log_prefix + "화면 저장 생략: 이 실행의 저장 한도 " +
                 std::to_string(kMaxCapturedRows) + "건");
    }
    if (!decided->second) return std::nullopt;
    return storage::evidence_path(folder_, row.position, row.serial);
}

void RunRecord::append_log(const std::string& lines) {
    if (log_file_failed_) return;
    try {
        log_file_->append(lines);
    } catch (const std::exception& e) {
        // The journal holds what matters; the log file is the story around it.
        log_file_failed_ = true;
        log_("실행 로그 파일에 쓰지 못함: " + std::string(e.what()));
    }
}

std::optional<std::string> RunRecord::write(const std::function<void()>& record) noexcept {
    if (failure_) return failure_;
    try {
        record();
        return std::nullopt;
    } catch (const std::exception& e) {
        failure_ = e.what();
    } catch (...) {
        failure_ = "알 수 없는 오류";
    }
    return failure_;
}

}  // namespace tavno
