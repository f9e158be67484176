#pragma once
// One run's record on disk, kept by the window: its folder under tavno_runs, the journal the
// run writes row by row on its own thread, and the log file the pump writes. It also tells the
// window which row the run is working on and how long its rows took.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "jobs/config_record.hpp"
#include "jobs/job_record.hpp"
#include "portal/run_control.hpp"
#include "portal/run_observer.hpp"
#include "shell/job_list.hpp"
#include "shell/job_result_queue.hpp"
#include "storage/run_journal.hpp"

namespace tavno {

class RunRecord : public RunObserver {
  public:
    using Log = std::function<void(const std::string&)>;

    // A row of the table that the run takes: its position when the run starts and its identity.
    struct TableRow {
        std::size_t position = 0;
        JobList::RowId id = 0;
    };

    // Creates the run's folder under `root` and its journal, and records the start: the settings,
    // the whole table and the rows the run takes, in the run's order. Throws std::runtime_error
    // when any of it cannot be written: a run that would leave no record does not start.
    // `control` is the run's: a row whose start cannot be recorded is not begun (row_started
    // throws and the run ends), one whose result cannot be recorded is the last (the run is
    // stopped after it, and `log` says why).
    RunRecord(const std::filesystem::path& root, const ConfigRecord& settings,
              const std::vector<JobRecord>& table, std::vector<TableRow> run_rows,
              RunControl& control, std::shared_ptr<JobResultQueue> results, Log log);
    // A run that never came to an end of its own (its task dropped before it began) is recorded
    // as cut short, so the next start does not take it for a crash.
    ~RunRecord() override;
    RunRecord(const RunRecord&) = delete;
    RunRecord& operator=(const RunRecord&) = delete;

    const std::filesystem::path& folder() const { return folder_; }

    // The run's thread.
    void began();
    void row_started(int row_index, const std::string& serial) override;
    void row_finished(const RowOutcome& outcome) override;
    std::optional<std::filesystem::path> evidence_path(int row_index,
                                                       const std::string& serial) const override;
    // `end` absent: the run could not go on, for `reason`.
    void ended(std::optional<RunEnd> end, const std::string& reason);

    // The window's thread. The row being worked on, while one is.
    std::optional<JobList::RowId> working_row() const;
    // Since the run began taking rows; zero before.
    std::chrono::seconds elapsed() const;
    // The mean time of the rows finished so far.
    std::optional<double> seconds_per_row() const;
    // Appends log lines, as the log pane shows them, to the run's log file.
    void append_log(const std::string& lines);

  private:
    // A journal call on the run's thread; the reason it failed, then and ever after.
    std::optional<std::string> write(const std::function<void()>& record) noexcept;
    const TableRow* table_row(int row_index) const;

    std::filesystem::path folder_;
    std::unique_ptr<storage::RunJournal> journal_;
    std::unique_ptr<storage::RunLogFile> log_file_;
    const std::vector<TableRow> run_rows_;
    RunControl& control_;
    std::shared_ptr<JobResultQueue> results_;
    Log log_;
    std::optional<std::string> journal_failure_;
    bool log_file_failed_ = false;
    bool ended_ = false;

    std::atomic<int> working_{-1};
    using Clock = std::chrono::steady_clock;
    std::atomic<Clock::rep> began_{0};
    mutable std::mutex times_mutex_;
    double seconds_done_ = 0;
    int rows_done_ = 0;
};

}  // namespace tavno
