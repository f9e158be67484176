#pragma once
// One run of the job list, from the press of "스타트" until it has ended: the rows it took, what
// the window asks of it (stop, abort), each row's result on its way to the table and into the run's
// record on disk, how far it has come and how it ended. Inside the run a row is its identity in
// the job list; its position in the table only goes into the record. The worker runs it; the
// window reads it at every pump and never waits on it.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "jobs/config_record.hpp"
#include "jobs/job_list.hpp"
#include "jobs/row_result.hpp"
#include "portal/run_control.hpp"
#include "portal/run_observer.hpp"
#include "run/job_result_queue.hpp"
#include "run/run_progress.hpp"
#include "run/run_record.hpp"

namespace tavno {

class TavnoAutomation;
struct RunRow;

class Run : public RunObserver {
  public:
    using Log = std::function<void(const std::string&)>;

    // Creates the run's record on disk under `root` (RunRecord) and takes the rows of `table` at
    // `positions`, in that order, as they stand: normalized by the caller, their serials read
    // here once. Throws std::runtime_error when the record cannot be created: a run that would
    // leave no record does not start. Each row's result goes to `results` first and then to the
    // record; a row whose start cannot be recorded is not begun (the run ends), one whose result
    // cannot be recorded is the last (the run is stopped after it, and `log` says why).
    Run(const std::filesystem::path& root, ConfigRecord settings, const JobList& table,
        const std::vector<std::size_t>& positions, std::shared_ptr<JobResultQueue> results,
        Log log);
    // What the run does with its rows: works them through on the portal, or only looks them over.
    enum class Kind { run, pre_check };
    // A pre-check of the rows: the same lock on the list, stop, progress and end as a run, each
    // row's result a pre-check's, and no record on disk, since it changes nothing that a crash
    // could leave unaccounted for.
    static std::shared_ptr<Run> pre_check(ConfigRecord settings, const JobList& table,
                                          const std::vector<std::size_t>& positions,
                                          std::shared_ptr<JobResultQueue> results, Log log);
    ~Run() override;
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    Kind kind() const { return kind_; }
    // Empty for a pre-check.
    std::filesystem::path folder() const;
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
    void row_started(JobList::RowId row) override;
    void row_finished(JobList::RowId row, const RowResult& result) override;
    std::optional<std::filesystem::path> evidence_path(JobList::RowId row) override;

    // The window's side. idle once the run has ended.
    RunState state() const;
    bool has_ended() const { return phase_ == Phase::ended; }
    // How the run ended; absent while it goes on, and when it could not begin (the worker has
    // logged why).
    std::optional<RunEnd> end() const;
    // While queued, nothing is counted yet. Once ended, the time is the run's whole duration.
    RunProgress progress() const;
    // The latest result of each row reported, in the run's order: what the run did, as the
    // window counts it at the end. Rows the run never reached are not among them.
    std::vector<RowResult> results() const;
    // The row being worked on, while one is.
    std::optional<JobList::RowId> working_row() const;
    // Appends log lines, as the log pane shows them, to the run's log file.
    void append_log(const std::string& lines);

  private:
    struct PreCheckOnly {};
    Run(PreCheckOnly, ConfigRecord settings, const JobList& table,
        const std::vector<std::size_t>& positions, std::shared_ptr<JobResultQueue> results,
        Log log);

    enum class Phase { queued, running, ended };
    using Clock = std::chrono::steady_clock;

    struct Row {
        std::size_t position = 0;
        // "[n] ", n its place in this run from 1, as the portal's log lines for it begin.
        std::string log_prefix;
    };

    // The rows as the table holds them when the run starts.
    void take_rows(const JobList& table, const std::vector<std::size_t>& positions);
    // What the session does with the rows.
    RunEnd go_through_rows(TavnoAutomation& session);
    // The row's place in the run; none for a row the run did not take.
    std::optional<std::size_t> index_of(JobList::RowId row) const;
    // The row's latest result in the counts; its time only at its first.
    void count(std::size_t index, const RowResult& result);

    // Behind a pointer, so that this header needs only the JSON library's declarations.
    std::unique_ptr<const ConfigRecord> settings_;
    Kind kind_ = Kind::run;
    std::vector<Row> rows_;
    std::vector<RunRow> taken_;
    std::unordered_map<JobList::RowId, std::size_t> index_;
    // A pre-check's: per row, the other rows of the table with its serial.
    std::vector<std::vector<std::size_t>> same_serial_;
    RunControl control_;
    std::shared_ptr<JobResultQueue> results_;
    Log log_;
    // None for a pre-check.
    std::unique_ptr<RunRecord> record_;

    std::atomic<Phase> phase_{Phase::queued};
    std::atomic<int> end_{-1};
    std::atomic<long long> working_{-1};
    std::atomic<Clock::rep> began_{0};
    std::atomic<Clock::rep> ended_at_{0};

    mutable std::mutex counts_mutex_;
    // Per row: its latest result; absent before its first.
    std::vector<std::optional<RowResult>> latest_results_;
    int done_ = 0;
    OutcomeTally counts_;
    double seconds_done_ = 0;
};

}  // namespace tavno
