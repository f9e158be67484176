#pragma once
// The record one run leaves on disk, so that a crash or a power cut never leaves the technician
// guessing which calls were completed: its folder under tavno_runs with the journal, the log file
// and the pages of the rows that failed or need checking, within a quota. Written on the run's
// thread, except the log file, which the window appends to; a journal that fails once is given up
// and says so once. Each row is recorded under its place in the table when the run took it.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "jobs/config_record.hpp"
#include "jobs/job_list.hpp"
#include "jobs/row_result.hpp"
#include "portal/run_control.hpp"
#include "portal/run_row.hpp"

namespace tavno {

namespace storage {
class RunJournal;
class RunLogFile;
}  // namespace storage

class RunRecord {
  public:
    using Log = std::function<void(const std::string&)>;

    // Rows whose pages a run keeps at most. A run of a few hundred rows on a bad day could
    // otherwise fill the disk with pictures of the same broken page; the first rows show it.
    static constexpr std::size_t kMaxCapturedRows = 30;

    // Creates the folder under `root` and its journal, and records the start: the settings, the
    // whole table with its results and the positions of the rows the run takes, in the run's order.
    // Throws std::runtime_error when any of it cannot be written, and then leaves no folder behind.
    RunRecord(const std::filesystem::path& root, const ConfigRecord& settings, const JobList& table,
              const std::vector<std::size_t>& run_rows, Log log);
    // A run that never recorded its end (its task dropped before it began) is recorded as cut
    // short, so the next start does not take it for a crash.
    ~RunRecord();
    RunRecord(const RunRecord&) = delete;
    RunRecord& operator=(const RunRecord&) = delete;

    const std::filesystem::path& folder() const { return folder_; }

    // A row whose start is not on disk could, after a crash, pass for one never begun: throws
    // std::runtime_error when the journal cannot take it, and the row does not begin.
    void row_started(const RunRow& row);
    // True when the journal could not take the result and has just given up: no further row is
    // to run unrecorded, and the log has said why.
    bool row_finished(const RunRow& row, const RowResult& result);
    // `end` absent: the run could not go on, for `reason`.
    void run_ended(std::optional<RunEnd> end, const std::string& reason);

    // Where the page of a troubled row is kept, while the quota lasts; the log says when a row's
    // page is left out. A row asking again gets the same answer.
    std::optional<std::filesystem::path> evidence_path(const RunRow& row);

    // Appends log lines, as the log pane shows them, to the log file.
    void append_log(const std::string& lines);

  private:
    std::optional<std::string> write(const std::function<void()>& record) noexcept;

    Log log_;
    std::filesystem::path folder_;
    std::unique_ptr<storage::RunJournal> journal_;
    std::unique_ptr<storage::RunLogFile> log_file_;
    std::optional<std::string> failure_;
    bool log_file_failed_ = false;
    bool ended_ = false;
    // Whether a row's page is kept, by table row: decided at its first ask.
    std::map<std::size_t, bool> kept_pages_;
    std::size_t captured_rows_ = 0;
};

}  // namespace tavno
