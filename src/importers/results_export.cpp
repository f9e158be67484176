#include "importers/results_export.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <random>
#include <utility>

#include <xlsxwriter.h>
#include <nlohmann/json.hpp>

#include "jobs/refusal.hpp"
#include "jobs/result_tally.hpp"
#include "jobs/utf8_path.hpp"
#include "jobs/value_rules.hpp"

namespace tavno {

namespace {

constexpr std::string_view kNumberHeading = "번호";

Refusal export_failed(const std::string& path, const std::string& reason) {
    return Refusal(Refusal::Kind::error, "결과 내보내기 실패", path + "\n" + reason);
}

// The table's headings in its order, the result last.
std::vector<std::string_view> headings() {
    std::vector<std::string_view> names{kNumberHeading};
    for (const ColumnSpec& column : EDITABLE_COLUMNS) names.push_back(column.heading);
    names.push_back(kResultHeading);
    return names;
}

std::string member_text(const JobRecord& job, std::string_view key) {
    const std::string name(key);
    return job.is_object() && job.contains(name) ? value_text(job[name]) : std::string();
}

// The row's texts after its number, in the order of headings().
std::vector<std::string> row_texts(const JobRecord& job, const RowResult& result) {
    std::vector<std::string> texts;
    for (const ColumnSpec& column : EDITABLE_COLUMNS) texts.push_back(member_text(job, column.key));
    texts.push_back(result_words(result));
    return texts;
}

// A temporary name beside the target, so the rename stays on one file system; random, so two
// exports to one name at once do not write into each other's file.
std::filesystem::path temporary_beside(const std::string& path) {
    const std::filesystem::path target = path_from_utf8(path);
    std::random_device random;
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    return folder / path_from_utf8("." + utf8_text(target.filename()) + "." +
                                   std::to_string(random()) + ".tmp");
}

void replace_with(const std::filesystem::path& temporary, const std::string& path) {
    std::error_code error;
    std::filesystem::rename(temporary, path_from_utf8(path), error);
    if (!error) return;
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    throw export_failed(path, "파일을 바꿀 수 없습니다 (" + error.message() + ")");
}

// Excel runs a field that starts like a formula, even in a CSV file, and takes a tab or a
// carriage return before one as white space: such a text keeps a leading quote, which Excel
// itself uses to mark a cell as text.
std::string csv_field(const std::string& text) {
    std::string field = text;
    if (!field.empty() &&
        std::string_view("=+-@\t\r").find(field.front()) != std::string_view::npos)
        field.insert(0, 1, '\'');
    if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
    std::string quoted = "\"";
    for (const char c : field) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

void append_csv_line(std::string& out, const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += ',';
        out += csv_field(fields[i]);
    }
    // Excel and RFC 4180 both end lines with CR LF.
    out += "\r\n";
}

std::string csv_content(const JobList& jobs, const LastRunTimes& times) {
    // Without the byte-order mark Excel reads the file in the system's code page and the Korean
    // comes out garbled.
    std::string out = "\xEF\xBB\xBF";
    append_csv_line(out, {results_summary_line(jobs, times)});
    const std::vector<std::string_view> names = headings();
    append_csv_line(out, std::vector<std::string>(names.begin(), names.end()));
    for (std::size_t row = 0; row < jobs.size(); ++row) {
        std::vector<std::string> fields{std::to_string(row + 1)};
        for (std::string& text : row_texts(jobs[row], jobs.result(row)))
            fields.push_back(std::move(text));
        append_csv_line(out, fields);
    }
    return out;
}

void write_csv(const std::filesystem::path& temporary, const std::string& path, const JobList& jobs,
               const LastRunTimes& times) {
    const std::string content = csv_content(jobs, times);
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
    file.close();
    if (!file) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw export_failed(path, "파일을 쓸 수 없습니다.");
    }
}

// The fill the table shows for `outcome`; none for a plain row.
lxw_format* fill_format(lxw_workbook* workbook, ResultOutcome outcome) {
    const std::optional<std::uint32_t> fill = outcome_fill(outcome);
    if (!fill) return nullptr;
    lxw_format* format = workbook_add_format(workbook);
    format_set_pattern(format, LXW_PATTERN_SOLID);
    format_set_bg_color(format, *fill);
    return format;
}

class Workbook {
  public:
    Workbook(const std::filesystem::path& temporary, const std::string& path)
        : workbook_(workbook_new(utf8_text(temporary).c_str())), path_(path) {
        if (!workbook_) throw export_failed(path, "통합문서를 만들 수 없습니다.");
        sheet_ = workbook_add_worksheet(workbook_, "결과");
        heading_ = workbook_add_format(workbook_);
        format_set_bold(heading_);
        for (std::size_t outcome = 0; outcome < fills_.size(); ++outcome)
            fills_[outcome] = fill_format(workbook_, static_cast<ResultOutcome>(outcome));
    }
    ~Workbook() {
        // A workbook given up half-way is still closed: that releases it, and the caller
        // removes what it wrote.
        if (workbook_) workbook_close(workbook_);
    }
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    void write(const JobList& jobs, const LastRunTimes& times) {
        text(0, 0, results_summary_line(jobs, times), nullptr);
        const std::vector<std::string_view> names = headings();
        for (std::size_t column = 0; column < names.size(); ++column)
            text(1, static_cast<lxw_col_t>(column), std::string(names[column]), heading_);
        set_widths();
        for (std::size_t index = 0; index < jobs.size(); ++index) {
            const auto row = static_cast<lxw_row_t>(index + 2);
            check(worksheet_write_number(sheet_, row, 0, static_cast<double>(index + 1), nullptr));
            const std::vector<std::string> texts = row_texts(jobs[index], jobs.result(index));
            for (std::size_t column = 0; column + 1 < texts.size(); ++column)
                text(row, static_cast<lxw_col_t>(column + 1), texts[column], nullptr);
            text(row, static_cast<lxw_col_t>(texts.size()), texts.back(),
                 fills_[static_cast<std::size_t>(result_outcome(jobs.result(index)))]);
        }
    }

    void close() {
        const lxw_error error = workbook_close(std::exchange(workbook_, nullptr));
        if (error != LXW_NO_ERROR) throw export_failed(path_, lxw_strerror(error));
    }

  private:
    // Written as a string whatever it starts with: a text that looks like a formula comes back
    // as the same text and is never calculated.
    void text(lxw_row_t row, lxw_col_t column, const std::string& value, lxw_format* format) {
        if (value.empty()) return;
        check(worksheet_write_string(sheet_, row, column, value.c_str(), format));
    }

    void check(lxw_error error) const {
        if (error != LXW_NO_ERROR) throw export_failed(path_, lxw_strerror(error));
    }

    // The table's widths, which are pixels; Excel counts about seven to a character.
    void set_widths() {
        worksheet_set_column(sheet_, 0, 0, 6, nullptr);
        lxw_col_t column = 1;
        for (const ColumnSpec& shown : EDITABLE_COLUMNS) {
            worksheet_set_column(sheet_, column, column, shown.width / 7.0, nullptr);
            ++column;
        }
        worksheet_set_column(sheet_, column, column, kResultColumnWidth / 7.0, nullptr);
    }

    lxw_workbook* workbook_;
    std::string path_;
    lxw_worksheet* sheet_ = nullptr;
    lxw_format* heading_ = nullptr;
    // By ResultOutcome.
    std::array<lxw_format*, kOutcomeCount> fills_{};
};

void write_xlsx(const std::filesystem::path& temporary, const std::string& path,
                const JobList& jobs, const LastRunTimes& times) {
    try {
        Workbook workbook(temporary, path);
        workbook.write(jobs, times);
        workbook.close();
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw;
    }
}

}  // namespace

ExportFormat export_format_for(std::string_view path) {
    constexpr std::string_view csv = ".csv";
    if (path.size() < csv.size()) return ExportFormat::xlsx;
    const std::string_view ending = path.substr(path.size() - csv.size());
    const bool is_csv = std::equal(ending.begin(), ending.end(), csv.begin(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
    return is_csv ? ExportFormat::csv : ExportFormat::xlsx;
}

std::string results_summary_line(const JobList& jobs, const LastRunTimes& times) {
    const OutcomeTally counts = tally_of(jobs.results());
    const std::string run =
        times.started.empty()
            ? "기록 없음"
            : times.started + " ~ " + (times.ended.empty() ? "진행 중" : times.ended);
    return "마지막 실행: " + run + " / 성공 " + std::to_string(counts[ResultOutcome::success]) +
           "건, 실패 " + std::to_string(counts[ResultOutcome::failure]) + "건, 확인 필요 " +
           std::to_string(counts[ResultOutcome::to_check]) + "건";
}

void write_results(const std::string& path, const JobList& jobs, const LastRunTimes& times,
                   ExportFormat format) {
    const std::filesystem::path temporary = temporary_beside(path);
    if (format == ExportFormat::csv)
        write_csv(temporary, path, jobs, times);
    else
        write_xlsx(temporary, path, jobs, times);
    replace_with(temporary, path);
}

std::string results_export_log_line(const std::string& path) { return "결과 내보내기: " + path; }

}  // namespace tavno
