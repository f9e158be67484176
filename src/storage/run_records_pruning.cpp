#include "storage/run_records_pruning.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "jobs/utf8_path.hpp"
#include "storage/run_journal.hpp"

namespace tavno::storage {

namespace {

namespace fs = std::filesystem;

// The end and the seen mark are short lines; a last line longer than this is neither.
constexpr std::streamoff kJournalTailBytes = 4096;

bool is_real_folder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(fs::symlink_status(path, error));
}

// Whether a start could still offer the run back: its journal has records and its last one is
// neither the run's end nor the mark that the user answered (find_unfinished_run and
// mark_run_seen). A torn last line is a run cut off in the middle, and a journal that cannot be
// read is kept rather than removed on a guess.
bool may_be_offered_back(const fs::path& folder) {
    const fs::path journal = folder / "run.jsonl";
    std::error_code error;
    const fs::file_status status = fs::symlink_status(journal, error);
    // No journal, or something else of that name, is nothing a start offers; an error is a
    // journal that cannot be read.
    if (!fs::is_regular_file(status)) return status.type() == fs::file_type::none;
    const std::uintmax_t size = fs::file_size(journal, error);
    if (error) return true;
    if (size == 0) return false;

    std::ifstream in(journal, std::ios::binary);
    const std::streamoff tail = std::min(static_cast<std::streamoff>(size), kJournalTailBytes);
    in.seekg(-tail, std::ios::end);
    std::string text(static_cast<std::size_t>(tail), '\0');
    if (!in.read(text.data(), tail)) return true;
    if (text.back() != '\n') return true;
    text.pop_back();
    const std::size_t line_start = text.rfind('\n');
    if (line_start == std::string::npos && tail < static_cast<std::streamoff>(size)) return true;
    const std::string_view last =
        std::string_view(text).substr(line_start == std::string::npos ? 0 : line_start + 1);
    const auto record = nlohmann::json::parse(last, nullptr, false);
    if (!record.is_object()) return true;
    const auto type = record.find("type");
    return type == record.end() || (*type != "end" && *type != "seen");
}

// The regular files inside, at any depth; a link counts for nothing and is not followed.
std::uintmax_t folder_bytes(const fs::path& folder) {
    std::uintmax_t bytes = 0;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        std::error_code unreadable;
        if (it->is_symlink(unreadable) || !it->is_regular_file(unreadable)) continue;
        const std::uintmax_t size = it->file_size(unreadable);
        if (!unreadable) bytes += size;
    }
    return bytes;
}

struct RunFolder {
    fs::path path;
    bool old = false;
    bool stays = false;
    std::uintmax_t bytes = 0;
};

}  // namespace

std::vector<fs::path> run_folders(const fs::path& root) {
    std::vector<std::pair<RunFolderName, fs::path>> found;
    std::error_code error;
    for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        std::error_code unreadable;
        if (it->is_symlink(unreadable) || !it->is_directory(unreadable)) continue;
        if (auto name = parse_run_folder_name(utf8_text(it->path().filename())))
            found.emplace_back(std::move(*name), it->path());
    }
    std::sort(found.begin(), found.end());
    std::vector<fs::path> folders;
    folders.reserve(found.size());
    for (auto& [name, path] : found) folders.push_back(std::move(path));
    return folders;
}

PrunedRunRecords prune_run_records(const std::vector<fs::path>& folders,
                                   std::chrono::system_clock::time_point now,
                                   const std::vector<fs::path>& keep, std::stop_token stop,
                                   const RunRecordsLimits& limits) {
    // Stamps sort as their times do, so the name alone says whether a run is old; the folder's
    // own time changes with every file written into it, and with a copy to another disk.
    const std::string oldest_kept = run_folder_stamp(now - limits.max_age);
    std::vector<RunFolder> runs;
    std::uintmax_t total = 0;
    for (const fs::path& folder : folders) {
        if (stop.stop_requested()) return {};
        const auto name = parse_run_folder_name(utf8_text(folder.filename()));
        if (!name || !is_real_folder(folder)) continue;
        // A start offers back the newest run only: an unfinished one before it never comes back.
        const bool newest = &folder == &folders.back();
        const bool kept = std::find(keep.begin(), keep.end(), folder) != keep.end();
        RunFolder run{folder, name->stamp < oldest_kept,
                      kept || (newest && may_be_offered_back(folder)), folder_bytes(folder)};
        total += run.bytes;
        runs.push_back(std::move(run));
    }

    PrunedRunRecords pruned;
    for (const RunFolder& run : runs) {
        if (stop.stop_requested()) break;
        if (run.stays || !(run.old || total > limits.max_bytes)) continue;
        std::error_code error;
        fs::remove_all(run.path, error);
        if (error) {
            pruned.failures.push_back("실행 기록 폴더를 지우지 못함: " + utf8_text(run.path) +
                                      " (" + error.message() + ")");
            continue;
        }
        ++pruned.folders;
        pruned.bytes += run.bytes;
        total -= run.bytes;
    }
    return pruned;
}

std::string pruned_run_records_line(const PrunedRunRecords& pruned) {
    char megabytes[32];
    std::snprintf(megabytes, sizeof megabytes, "%.1f",
                  static_cast<double>(pruned.bytes) / static_cast<double>(1 << 20));
    return "오래된 실행 기록 정리: " + std::to_string(pruned.folders) + "개 폴더 삭제 (" +
           megabytes + " MB)";
}

}  // namespace tavno::storage
