#pragma once
// One run of the job list, from the press of "스타트" until it has ended: the rows it took, what
// the window asks of it (stop, abort), each row's result on its way to the table, into its tally
// (RunTally) and into its record on disk (RunRecord), and how it ended. Each row is the run's own
// RunRow, made once when the run takes it; the portal reports by it. The worker runs it; the
// window reads it at every pump and never waits on it.

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "jobs/config_record.hpp"
#include "jobs/job_list.hpp"
#include "jobs/row_result.hpp"
#include "portal/run_control.hpp"
#include "portal/run_observer.hpp"
#include "portal/run_row.hpp"
#include "run/job_result_queue.hpp"
#include "run/run_progress.hpp"
#include "run/run_record.hpp"
#include "run/run_tally.hpp"

namespace tavno {

class TavnoAutomation;

class Run : public RunObserver {
  public:
    using Log = std::function<void(const std::string&)>;

    // Creates the run's record on disk under `root` (RunRecord) and takes the rows of `table` at
    // `positions`, in that order, as they stand: normalized by the caller, their serials read
    // here once. Throws std::runtime_error when the record cannot be created: a run that would
    // leave no record does not start. Each row's result goes to `results` first and then to the
    // record; a row whose start cannot be recorded is not begun (the run ends), one whose result
    // cannot be recorded is the last (the run is stopped after it, and `log` says why). The
    // table's other successes whose completion no run looked up are settled by this run's look
    // at the list.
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
    // The run's row at `index`, as the portal reports it.
    const RunRow& row(std::size_t index) const { return rows_.at(index); }

    // Any thread. Let the row in progress finish, then end; or end at the next step boundary.
    void request_stop() noexcept { control_.request_stop(); }
    void request_abort() noexcept { control_.request_abort(); }

    // The worker's side: the rows through the session, then the end recorded, however the run
    // ends (thrown out before its first row included).
    void execute(TavnoAutomation& session);
    void began();
    // `end` absent: the run could not go on, for `reason`.
    void ended(std::optional<RunEnd> end, const std::string& reason);
    void row_started(const RunRow& row) override;
    void row_finished(const RunRow& row, const RowResult& result) override;
    std::optional<std::filesystem::path> evidence_path(const RunRow& row) override;

    // The window's side. idle once the run has ended.
    RunState state() const;
    bool has_ended() const { return phase_ == Phase::ended; }
    // How the run ended; absent while it goes on, and when it could not begin (the worker has
    // logged why).
    std::optional<RunEnd> end() const;
    RunProgress progress() const { return tally_.progress(); }
    // The latest result of each row reported, in the run's order: what the run did, as the
    // window counts it at the end. Rows the run never reached are not among them.
    std::vector<RowResult> results() const { return tally_.results(); }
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

    // What the session does with the rows.
    RunEnd go_through_rows(TavnoAutomation& session);

    // Behind a pointer, so that this header needs only the JSON library's declarations.
    std::unique_ptr<const ConfigRecord> settings_;
    Kind kind_ = Kind::run;
    std::vector<RunRow> rows_;
    std::vector<RunRow> to_settle_;
    // A pre-check's: per row, the other rows of the table with its serial.
    std::vector<std::vector<std::size_t>> same_serial_;
    RunControl control_;
    std::shared_ptr<JobResultQueue> results_;
    Log log_;
    // None for a pre-check.
    std::unique_ptr<RunRecord> record_;
    RunTally tally_;

    std::atomic<Phase> phase_{Phase::queued};
    std::atomic<int> end_{-1};
    // The working row's place in the run; -1 for none.
    std::atomic<long long> working_{-1};
};

}  // namespace tavno
