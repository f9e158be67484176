#include "storage/run_journal.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <tuple>

#include <nlohmann/json.hpp>

#include "jobs/local_time.hpp"
#include "jobs/utf8_path.hpp"
#include "storage/json_text.hpp"
#include "storage/whole_file.hpp"

namespace tavno::storage {

namespace {

using nlohmann::ordered_json;

constexpr const char* kJournalName = "run.jsonl";
constexpr const char* kLogName = "log.txt";

// A run of a few hundred rows writes well under a megabyte; a journal of this size would hold
// tens of thousands. Reading stops here so that a damaged or planted file never holds up the
// start of the program.
constexpr std::size_t kMaxJournalBytes = std::size_t{64} << 20;

// Beyond this many runs started within one second something else is making folders.
constexpr int kMaxRunsPerSecond = 100;

constexpr std::size_t kMaxEvidenceSerialChars = 40;

// East of UTC positive, in seconds.
long utc_offset_seconds([[maybe_unused]] std::time_t time, std::tm local) {
#if defined(_WIN32)
    return static_cast<long>(_mkgmtime(&local) - time);
#else
    return local.tm_gmtoff;
#endif
}

// ISO 8601 local time with its offset, e.g. 2025-03-04T09:15:02+09:00: a technician reads it in
// their own time, a program still places it exactly.
std::string iso_local_time(std::chrono::system_clock::time_point point) {
    const std::time_t time = std::chrono::system_clock::to_time_t(point);
    const std::tm local = local_time(time);
    const long offset = utc_offset_seconds(time, local);
    const int minutes = static_cast<int>((offset < 0 ? -offset : offset) / 60 % (24 * 60));
    char zone[16];
    std::snprintf(zone, sizeof zone, "%c%02d:%02d", offset < 0 ? '-' : '+', minutes / 60,
                  minutes % 60);
    return local_time_text(time, "%Y-%m-%dT%H:%M:%S") + zone;
}

ordered_json record(const char* type) {
    return ordered_json{{"type", type}, {"time", iso_local_time(std::chrono::system_clock::now())}};
}

bool names_a_password(const std::string& key) {
    std::string lower = key;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find("password") != std::string::npos;
}

ordered_json without_passwords(const ConfigRecord& settings) {
    ordered_json kept = ordered_json::object();
    if (!settings.is_object()) return kept;
    for (const auto& [key, value] : settings.items())
        if (!names_a_password(key)) kept[key] = value;
    return kept;
}

bool all_digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The digits at [at, at + length) as a number within [low, high].
bool number_within(std::string_view text, std::size_t at, std::size_t length, int low, int high) {
    int value = -1;
    const char* begin = text.data() + at;
    const auto [end, error] = std::from_chars(begin, begin + length, value);
    return error == std::errc() && end == begin + length && value >= low && value <= high;
}

std::string text_member(const ordered_json& line, const char* key) {
    const auto found = line.find(key);
    return found != line.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// A row's result as the journal recorded it: the value where it was recorded as one, else its
// words, as an older program wrote them.
RowResult recorded_result(const ordered_json& line) {
    const std::optional<ResultKind> kind = kind_named(text_member(line, "kind"));
    if (!kind) return read_stored_result(text_member(line, "result"));
    RowResult result;
    result.kind = *kind;
    result.cause = cause_named(text_member(line, "cause")).value_or(CheckCause::none);
    result.reason = text_member(line, "reason");
    result.unplaced = press_named(text_member(line, "unplaced"));
    const auto not_listed = line.find("not_listed");
    result.not_listed =
        not_listed != line.end() && not_listed->is_boolean() && not_listed->get<bool>();
    if (const auto warnings = line.find("warnings"); warnings != line.end() && warnings->is_array())
        for (const auto& warning : *warnings)
            if (warning.is_string()) result.unfinished.push_back(warning.get<std::string>());
    return result;
}

// A result as its value, by the names of its kind and cause: what recorded_result reads.
void write_result(ordered_json& line, const RowResult& result) {
    line["kind"] = kind_name(result.kind);
    if (result.cause != CheckCause::none) line["cause"] = cause_name(result.cause);
    if (!result.reason.empty()) line["reason"] = result.reason;
    if (result.unplaced) line["unplaced"] = press_name(*result.unplaced);
    if (result.not_listed) line["not_listed"] = true;
    line["warnings"] = result.unfinished;
}

std::filesystem::path journal_path(const std::filesystem::path& folder) {
    return folder / kJournalName;
}

// The journal's records in order. A line that does not parse is one the writer was cut off in
// (a crash or a power cut leaves at most the last one torn); a last line without its line break
// is torn even when what is there happens to parse.
std::vector<ordered_json> read_records(const std::filesystem::path& journal) {
    const std::string text = read_whole_file(utf8_text(journal), kMaxJournalBytes);
    std::vector<ordered_json> records;
    std::size_t begin = 0;
    for (std::size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1) {
        try {
            ordered_json line = parse_json_text(std::string_view(text).substr(begin, end - begin));
            if (line.is_object()) records.push_back(std::move(line));
        } catch (const std::exception&) {
        }
    }
    return records;
}

std::string type_of(const ordered_json& record) {
    const auto type = record.find("type");
    return type != record.end() && type->is_string() ? type->get<std::string>() : std::string();
}

std::optional<std::size_t> row_of(const ordered_json& record, std::size_t rows) {
    const auto row = record.find("row");
    if (row == record.end() || !row->is_number_unsigned()) return std::nullopt;
    const auto index = row->get<std::uint64_t>();
    if (index >= rows) return std::nullopt;
    return static_cast<std::size_t>(index);
}

}  // namespace

std::filesystem::path runs_root(const std::filesystem::path& working_folder) {
    return working_folder / "tavno_runs";
}

std::optional<RunFolderName> parse_run_folder_name(std::string_view name) {
    constexpr std::size_t stamp_length = 15;
    if (name.size() < stamp_length || !all_digits(name.substr(0, 8)) || name[8] != '-' ||
        !all_digits(name.substr(9, 6)))
        return std::nullopt;
    // Each field within its range (a 30th of February passes): close enough to tell the names
    // strftime made from anyone else's.
    if (!number_within(name, 4, 2, 1, 12) || !number_within(name, 6, 2, 1, 31) ||
        !number_within(name, 9, 2, 0, 23) || !number_within(name, 11, 2, 0, 59) ||
        !number_within(name, 13, 2, 0, 60))
        return std::nullopt;
    RunFolderName run{std::string(name.substr(0, stamp_length))};
    if (name.size() == stamp_length) return run;
    const std::string_view suffix = name.substr(stamp_length);
    if (suffix.size() < 2 || suffix[0] != '-' || suffix[1] == '0' ||
        !number_within(suffix, 1, suffix.size() - 1, 2, kMaxRunsPerSecond))
        return std::nullopt;
    std::from_chars(suffix.data() + 1, suffix.data() + suffix.size(), run.sequence);
    return run;
}

std::string run_folder_stamp(std::chrono::system_clock::time_point point) {
    return local_time_text(std::chrono::system_clock::to_time_t(point), "%Y%m%d-%H%M%S");
}

std::filesystem::path create_run_folder(const std::filesystem::path& root,
                                        std::chrono::system_clock::time_point start) {
    if (root.has_parent_path() && !std::filesystem::exists(root.parent_path()))
        std::filesystem::create_directories(root.parent_path());
    if (create_owner_only_folder(root) && root.has_parent_path()) sync_folder(root.parent_path());
    const std::string stamp = run_folder_stamp(start);
    for (int sequence = 1; sequence <= kMaxRunsPerSecond; ++sequence) {
        const std::filesystem::path folder =
            root / (sequence == 1 ? stamp : stamp + "-" + std::to_string(sequence));
        if (create_owner_only_folder(folder)) {
            sync_folder(root);
            return folder;
        }
    }
    throw std::runtime_error(
        "실행 기록 폴더를 만들 수 없습니다 (같은 시각의 폴더가 너무 많습니다): " + utf8_text(root));
}

std::optional<std::filesystem::path> newest_run_folder(const std::filesystem::path& root) {
    std::error_code error;
    std::optional<std::pair<RunFolderName, std::filesystem::path>> newest;
    for (std::filesystem::directory_iterator it(root, error), end; !error && it != end;
         it.increment(error)) {
        // Only folders of our own making: a link could lead anywhere.
        if (!it->is_directory(error) || it->is_symlink(error)) continue;
        const auto name = parse_run_folder_name(utf8_text(it->path().filename()));
        if (name && (!newest || newest->first < *name)) newest.emplace(*name, it->path());
    }
    if (!newest) return std::nullopt;
    return newest->second;
}

std::filesystem::path evidence_path(const std::filesystem::path& folder, std::size_t table_row,
                                    const std::string& serial) {
    // A serial comes from a file anyone may have written: only these characters keep it from
    // naming another folder, a device or a hidden file.
    std::string safe;
    for (std::size_t i = 0; i < serial.size() && safe.size() < kMaxEvidenceSerialChars; ++i) {
        const unsigned char c = static_cast<unsigned char>(serial[i]);
        if (std::isalnum(c) && c < 0x80)
            safe += static_cast<char>(c);
        else if (c == '-' || c == '_')
            safe += static_cast<char>(c);
        else if ((c & 0xC0) != 0x80)  // one '_' per character, not per byte of it
            safe += '_';
    }
    char number[32];
    std::snprintf(number, sizeof number, "%03zu", table_row + 1);
    return folder / (safe.empty() ? std::string(number) + ".png"
                                  : std::string(number) + "-" + safe + ".png");
}

RunJournal::RunJournal(const std::filesystem::path& folder)
    : file_(journal_path(folder), OwnerOnlyFile::Open::create_new) {
    sync_folder(folder);
}

void RunJournal::write_line(const ordered_json& record) {
    // Invalid UTF-8 in a result (a page's text cut mid-character) must not lose the line.
    file_.append(record.dump(-1, ' ', false, ordered_json::error_handler_t::replace) + "\n");
    file_.sync();
}

void RunJournal::run_started(const ConfigRecord& settings, const JobList& table,
                             const std::vector<std::size_t>& run_rows) {
    ordered_json line = record("run_start");
    line["settings"] = without_passwords(settings);
    line["table"] = table.records();
    ordered_json& results = line["results"] = ordered_json::array();
    for (const RowResult& result : table.results()) {
        ordered_json value = ordered_json::object();
        write_result(value, result);
        results.push_back(std::move(value));
    }
    line["run_rows"] = run_rows;
    write_line(line);
}

void RunJournal::row_started(std::size_t table_row, const std::string& serial) {
    ordered_json line = record("row_start");
    line["row"] = table_row;
    line["serial"] = serial;
    write_line(line);
}

void RunJournal::row_finished(std::size_t table_row, const std::string& serial,
                              const RowResult& result) {
    ordered_json line = record("row_result");
    line["row"] = table_row;
    line["serial"] = serial;
    write_result(line, result);
    line["seconds"] = result.seconds;
    if (result.evidence) line["evidence"] = utf8_text(result.evidence->filename());
    write_line(line);
}

void RunJournal::run_ended(const std::string& how, const std::string& reason) {
    ordered_json line = record("end");
    line["how"] = how;
    if (!reason.empty()) line["reason"] = reason;
    write_line(line);
}

RunLogFile::RunLogFile(const std::filesystem::path& folder)
    : file_(folder / kLogName, OwnerOnlyFile::Open::create_or_append) {}

void RunLogFile::append(const std::string& lines) {
    if (lines.empty()) return;
    file_.append(lines.back() == '\n' ? lines : lines + "\n");
}

std::optional<UnfinishedRun> find_unfinished_run(const std::filesystem::path& root) {
    const auto folder = newest_run_folder(root);
    if (!folder) return std::nullopt;
    std::error_code missing;
    if (!std::filesystem::exists(journal_path(*folder), missing)) return std::nullopt;
    const std::vector<ordered_json> records = read_records(journal_path(*folder));
    if (records.empty() || type_of(records.front()) != "run_start") return std::nullopt;

    const ordered_json& start = records.front();
    const auto table = start.find("table");
    const auto run_rows = start.find("run_rows");
    if (table == start.end() || !table->is_array() || table->size() > kMaxJobs ||
        run_rows == start.end() || !run_rows->is_array())
        return std::nullopt;
    UnfinishedRun run{*folder, {}, {}, 0, 0};
    {
        // An older program's journal keeps each row's result as its words, in the row: the job
        // list reads them, as it reads any stored row.
        JobList stored;
        std::vector<JobRecord> rows;
        for (const auto& row : *table) rows.push_back(row.is_object() ? row : JobRecord::object());
        stored.assign(std::move(rows));
        run.table = stored.records();
        run.results = stored.results();
    }
    if (const auto results = start.find("results");
        results != start.end() && results->is_array() && results->size() == run.table.size())
        for (std::size_t row = 0; row < run.table.size(); ++row)
            run.results[row] = recorded_result((*results)[row]);

    // What each row's last record says: started, or finished with a result.
    enum class RowState { started, finished };
    std::map<std::size_t, RowState> states;
    for (std::size_t i = 1; i < records.size(); ++i) {
        const std::string type = type_of(records[i]);
        if (type == "end" || type == "seen") return std::nullopt;
        const auto row = row_of(records[i], run.table.size());
        if (!row) continue;
        if (type == "row_start") {
            states[*row] = RowState::started;
        } else if (type == "row_result") {
            run.results[*row] = recorded_result(records[i]);
            states[*row] = RowState::finished;
        }
    }
    for (const auto& [row, state] : states) {
        if (state == RowState::started)
            run.results[row] = RowResult::to_check(CheckCause::run_interrupted);
        // The list is looked at once the last row is done; a run cut before then never saw
        // these calls leave it.
        else if (const std::optional<RowResult> unchecked = unsettled(run.results[row]))
            run.results[row] = *unchecked;
    }

    std::vector<bool> in_run(run.table.size(), false);
    for (const auto& row : *run_rows)
        if (row.is_number_unsigned() && row.get<std::uint64_t>() < run.table.size())
            in_run[row.get<std::size_t>()] = true;
    run.run_rows = static_cast<std::size_t>(std::count(in_run.begin(), in_run.end(), true));
    for (const auto& [row, state] : states)
        if (state == RowState::finished && in_run[row]) ++run.rows_done;
    return run;
}

void mark_run_seen(const std::filesystem::path& folder) {
    const std::filesystem::path journal = journal_path(folder);
    std::error_code error;
    const auto size = std::filesystem::file_size(journal, error);
    if (error) throw std::runtime_error("실행 기록을 찾을 수 없습니다: " + utf8_text(journal));
    // A torn last line gets its line break first, or the mark would join it and be lost.
    bool ends_with_break = size == 0;
    if (size > 0) {
        std::ifstream in(journal, std::ios::binary);
        in.seekg(-1, std::ios::end);
        ends_with_break = in.get() == '\n';
    }
    OwnerOnlyFile file(journal, OwnerOnlyFile::Open::create_or_append);
    file.append((ends_with_break ? "" : "\n") + record("seen").dump() + "\n");
    file.sync();
}

}  // namespace tavno::storage
