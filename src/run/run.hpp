#pragma once
// One run of the job list, from the press of "스타트" until it has ended: the rows it took with
// their identities, what the window asks of it (stop, abort), each row's result on its way to the
// table and into the run's record on disk (its folder under tavno_runs, the journal, the log
// file), how far it has come and how it ended. The worker runs it; the window reads it at every
// pump and never waits on it.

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
#include "jobs/job_list.hpp"
#include "jobs/job_record.hpp"
#include "portal/run_control.hpp"
#include "portal/run_observer.hpp"
#include "run/job_result_queue.hpp"
#include "run/run_progress.hpp"
#include "storage/run_journal.hpp"

namespace tavno {

class TavnoAutomation;

class Run : public RunObserver {
  public:
    using Log = std::function<void(const std::string&)>;

    // A row of the table that the run takes: its position when the run starts and its identity.
    struct TableRow {
        std::size_t position = 0;
        JobList::RowId id = 0;
    };

    // Rows whose pages a run keeps at most. A run of a few hundred rows on a bad day could
    // otherwise fill the disk with pictures of the same broken page; the first rows show it.
    static constexpr std::size_t kMaxCapturedRows = 30;

    // Creates the run's folder under `root` and its journal, and records the start: the settings,
    // the whole table and the rows the run takes, in the run's order. Throws std::runtime_error
    // when any of it cannot be written: a run that would leave no record does not start. Each
    // row's result goes to `results` first and then to the record; a row whose start cannot be
    // recorded is not begun (the run ends), one whose result cannot be recorded is the last (the
    // run is stopped after it, and `log` says why). The pages of the first kMaxCapturedRows
    // troubled rows are kept; a later one is logged as left out.
    Run(const std::filesystem::path& root, ConfigRecord settings,
        const std::vector<JobRecord>& table, std::vector<TableRow> rows,
        std::shared_ptr<JobResultQueue> results, Log log);
    // What the run does with its rows: works them through on the portal, or only looks them over.
    enum class Kind { run, pre_check };
    // A pre-check of the rows: the same lock on the list, stop, progress and end as a run, each
    // row's result "점검: …", and no folder or record on disk, since it changes nothing that a
    // crash could leave unaccounted for. `table` is the whole job list, for the serials two rows
    // hold.
    static std::shared_ptr<Run> pre_check(ConfigRecord settings,
                                          const std::vector<JobRecord>& table,
                                          std::vector<TableRow> rows,
                                          std::shared_ptr<JobResultQueue> results, Log log);
    // A run that never came to an end of its own (its task dropped before it began) is recorded
    // as cut short, so the next start does not take it for a crash.
    ~Run() override;
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    Kind kind() const { return kind_; }
    // Empty for a pre-check.
    const std::filesystem::path& folder() const { return folder_; }
    int rows() const { return static_cast<int>(rows_.size()); }

    // Any thread. Let the row in progress finish, then end; or end at the next step boundary.
    void request_stop() noexcept { control_.request_stop(); }
    void request_abort() noexcept { control_.request_abort(); }

    // The worker's side: the rows through the session, then the end recorded, however the run
    // ends (thrown out before its first row included).
    void execute(TavnoAutomation& session);
    void began();
    // `end` absent: the run could not go on, for `reason`.
    void ended(std::optional<RunEnd> end, const std::string& reason);
    void row_started(int row_index, const std::string& serial) override;
    void row_finished(const RowOutcome& outcome) override;
    std::optional<std::filesystem::path> evidence_path(int row_index,
                                                       const std::string& serial) override;

    // The window's side. idle once the run has ended.
    RunState state() const;
    bool has_ended() const { return phase_ == Phase::ended; }
    // How the run ended; absent while it goes on, and when it could not begin (the worker has
    // logged why).
    std::optional<RunEnd> end() const;
    // While queued, nothing is counted yet. Once ended, the time is the run's whole duration.
    RunProgress progress() const;
    // The latest result text of each row reported, in the run's order: what the run did, as the
    // window counts it at the end. Rows the run never reached are not among them.
    std::vector<std::string> results() const;
    // Rows with a result; a row reported again (its completion checked) counts once.
    int rows_reported() const;
    // The row being worked on, while one is.
    std::optional<JobList::RowId> working_row() const;
    // Appends log lines, as the log pane shows them, to the run's log file.
    void append_log(const std::string& lines);

  private:
    struct PreCheckOnly {};
    Run(PreCheckOnly, ConfigRecord settings, const std::vector<JobRecord>& table,
        std::vector<TableRow> rows, std::shared_ptr<JobResultQueue> results, Log log);

    enum class Phase { queued, running, ended };
    using Clock = std::chrono::steady_clock;

    struct Row {
        TableRow table;
        std::string serial;
    };
    // Whether a row's page is kept: decided at its first ask, the same at its later ones.
    enum class Capture : unsigned char { not_asked, kept, left_out };

    // A journal call on the run's thread; the reason it failed, then and ever after.
    std::optional<std::string> write(const std::function<void()>& record) noexcept;
    const Row* row_at(int row_index) const;
    // The rows as the table holds them when the run starts.
    void take_rows(const std::vector<JobRecord>& table, const std::vector<TableRow>& rows);
    // What the session does with the rows.
    RunEnd go_through_rows(TavnoAutomation& session);
    // The row's latest result in the counts; its time only at its first.
    void count(const RowOutcome& outcome);

    // Behind a pointer, so that this header needs only the JSON library's declarations.
    std::unique_ptr<const ConfigRecord> settings_;
    std::vector<Row> rows_;
    std::vector<JobRecord> jobs_;
    Kind kind_ = Kind::run;
    // A pre-check's: per row, the other rows of the table with its serial.
    std::vector<std::vector<std::size_t>> same_serial_;
    // Per row, and how many pages are kept; on the run's thread only.
    std::vector<Capture> captures_;
    std::size_t captured_rows_ = 0;
    RunControl control_;
    std::shared_ptr<JobResultQueue> results_;
    Log log_;

    std::filesystem::path folder_;
    std::unique_ptr<storage::RunJournal> journal_;
    std::unique_ptr<storage::RunLogFile> log_file_;
    std::optional<std::string> journal_failure_;
    bool log_file_failed_ = false;
    bool ended_ = false;

    std::atomic<Phase> phase_{Phase::queued};
    std::atomic<int> end_{-1};
    std::atomic<int> working_{-1};
    std::atomic<Clock::rep> began_{0};
    std::atomic<Clock::rep> ended_at_{0};

    mutable std::mutex counts_mutex_;
    // Per row: its latest result; absent before its first.
    std::vector<std::optional<std::string>> latest_results_;
    int done_ = 0;
    int succeeded_count_ = 0;
    int failed_count_ = 0;
    double seconds_done_ = 0;
};

}  // namespace tavno
