#pragma once
// The record of one run on disk, so that a crash or a power cut never leaves the technician
// guessing which calls were completed: tavno_runs/<YYYYMMDD-HHMMSS>/ beside the session file,
// owner-only (it holds customer names and page captures), with
//   run.jsonl  one JSON object per line, each flushed and synced before the run goes on;
//   log.txt    the run's log lines as the log pane shows them;
//   the pages (PNG, HTML) of the rows that failed or need checking.
// Paths are UTF-8 std::filesystem paths. Failures throw std::runtime_error with a Korean text.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jobs/config_record.hpp"
#include "jobs/job_list.hpp"
#include "jobs/job_record.hpp"
#include "jobs/row_result.hpp"
#include "storage/owner_only_file.hpp"

namespace tavno::storage {

// <working folder>/tavno_runs.
std::filesystem::path runs_root(const std::filesystem::path& working_folder);

// A run folder's name taken apart: <YYYYMMDD-HHMMSS>, the local time of the run's start, then
// "-2", "-3", … for a further run started in the same second. Ordered by time, then by sequence
// (as a number: "-10" comes after "-9").
struct RunFolderName {
    std::string stamp;
    int sequence = 1;
    auto operator<=>(const RunFolderName&) const = default;
};
// Only names this program makes: a real date and time, a sequence it would give.
std::optional<RunFolderName> parse_run_folder_name(std::string_view name);
// The stamp a run started at `point` is named with; stamps sort as their times do.
std::string run_folder_stamp(std::chrono::system_clock::time_point point);

// A new folder <root>/<YYYYMMDD-HHMMSS> (local time of `start`; "-2", "-3", … for a second run in
// the same second), 0700 like the root it creates when missing.
std::filesystem::path create_run_folder(const std::filesystem::path& root,
                                        std::chrono::system_clock::time_point start);

// The newest run folder under root, if any.
std::optional<std::filesystem::path> newest_run_folder(const std::filesystem::path& root);

// The PNG path for the page of a table row that failed, in the run's folder: named after the row
// number and the serial, the serial reduced to characters safe in any file name.
std::filesystem::path evidence_path(const std::filesystem::path& folder, std::size_t table_row,
                                    const std::string& serial);

// run.jsonl of one run, written from the run's thread. Row numbers are the table's (0-based),
// not the run's: a run of the failed rows only takes some of the table.
class RunJournal {
  public:
    // Creates run.jsonl (0600) in `folder`.
    explicit RunJournal(const std::filesystem::path& folder);

    // The whole table as it stands at the start, its rows' results (earlier runs' included) as
    // values, which of its rows this run takes, and the settings without the password.
    void run_started(const ConfigRecord& settings, const JobList& table,
                     const std::vector<std::size_t>& run_rows);
    void row_started(std::size_t table_row, const std::string& serial);
    // The result as its value, by the names of its kind and cause.
    void row_finished(std::size_t table_row, const std::string& serial, const RowResult& result);
    // How the run ended: "finished", "stopped", "aborted", "session_expired", or "failed" with
    // the reason the run could not go on.
    void run_ended(const std::string& how, const std::string& reason = {});

  private:
    void write_line(const nlohmann::ordered_json& record);

    OwnerOnlyFile file_;
};

// log.txt of one run (0600), appended to as the window shows the lines.
class RunLogFile {
  public:
    explicit RunLogFile(const std::filesystem::path& folder);
    // The text as given, with a line break after it when it has none.
    void append(const std::string& lines);

  private:
    OwnerOnlyFile file_;
};

// A run whose journal has no end record: the table as it stood, with the results the run
// recorded (a torn last line is ignored) and the row the run had started and never reported on
// marked as interrupted: it may or may not have been completed on the portal, so it is never run
// again without the user looking. A success the run recorded is marked unchecked: the list had not
// yet shown its call gone.
struct UnfinishedRun {
    std::filesystem::path folder;
    // The table's records, without their results.
    std::vector<JobRecord> table;
    // Per row of the table, its result: the earlier ones as the run's start kept them.
    std::vector<RowResult> results;
    std::size_t run_rows = 0;   // rows the run was to take
    std::size_t rows_done = 0;  // of those, rows with a recorded result
};

// The newest run under root when its journal has no end and was not marked seen. A journal
// that cannot be read, or is larger than any run writes (64 MB), throws.
std::optional<UnfinishedRun> find_unfinished_run(const std::filesystem::path& root);
// The user has answered the question about this run: it is not asked again.
void mark_run_seen(const std::filesystem::path& folder);

}  // namespace tavno::storage
