#pragma once
// Run records kept within bounds: a run's folder holds customer names and pictures of the portal,
// and a technician who runs every day would otherwise gather them for ever. At each start the
// folders older than kRunRecordsMaxAge go, then the oldest until the rest take at most
// kRunRecordsMaxBytes. The run the program could still offer back (the newest, when its journal
// has neither an end nor the mark that the user answered) is never touched, nor is anything but
// a run folder.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <stop_token>
#include <string>
#include <vector>

namespace tavno::storage {

// Long enough to look up last month's calls; the journal says what was done.
inline constexpr std::chrono::days kRunRecordsMaxAge{30};
// A busy month of runs with a few troubled rows a day stays well within this.
inline constexpr std::uintmax_t kRunRecordsMaxBytes = std::uintmax_t{500} << 20;

struct RunRecordsLimits {
    std::chrono::days max_age = kRunRecordsMaxAge;
    std::uintmax_t max_bytes = kRunRecordsMaxBytes;
};

// The run folders under root, oldest first: real folders (a link is none, whatever it names)
// with the names the program gives them. Reads root alone, not the folders: quick enough for the
// GUI thread, so that a run started after the call is never among them.
std::vector<std::filesystem::path> run_folders(const std::filesystem::path& root);

struct PrunedRunRecords {
    int folders = 0;
    std::uintmax_t bytes = 0;
    // One line per folder that could not be removed, saying why.
    std::vector<std::string> failures;
};

// Removes of `folders` (as run_folders gave them) those started more than max_age before `now`
// (by the stamp in their names), then the oldest until all of them take at most max_bytes. The
// newest run, when it can still be offered back, stays and counts, as do the folders in `keep`.
// Sizes are those of the regular files inside; links are neither followed nor counted. A folder
// that cannot be removed is reported and the rest go on. Stops between two folders once `stop` is
// requested.
PrunedRunRecords prune_run_records(const std::vector<std::filesystem::path>& folders,
                                   std::chrono::system_clock::time_point now,
                                   const std::vector<std::filesystem::path>& keep = {},
                                   std::stop_token stop = {}, const RunRecordsLimits& limits = {});

// The log line for what was removed: "오래된 실행 기록 정리: N개 폴더 삭제 (… MB)".
std::string pruned_run_records_line(const PrunedRunRecords& pruned);

}  // namespace tavno::storage
