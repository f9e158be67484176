#pragma once
// The job table with every row's result, saved for the office: an Excel workbook whose result
// cells are coloured by outcome, or a CSV file that Excel opens with the Korean intact. Both
// hold a line about the last run, the table's headings and one line per row.

#include <string>
#include <string_view>

#include "jobs/job_list.hpp"

namespace tavno {

// When the last run started and ended, as the window shows times; empty when there was none
// this session, `ended` empty while it goes on.
struct LastRunTimes {
    std::string started;
    std::string ended;
};

enum class ExportFormat { xlsx, csv };
// CSV for a name ending in .csv (any case), otherwise a workbook.
ExportFormat export_format_for(std::string_view path);

// "마지막 실행: <start> ~ <end> / 성공 N건, 실패 N건, 확인 필요 N건", counted from the table.
std::string results_summary_line(const JobList& jobs, const LastRunTimes& times);

// Writes the export whole to a temporary file beside `path` and renames it over `path`, so a
// failed write leaves no half file and an existing one as it was. Every cell is text except
// the row numbers; no cell is ever a formula. Throws Refusal ("결과 내보내기 실패") with the
// path and the reason.
void write_results(const std::string& path, const JobList& jobs, const LastRunTimes& times,
                   ExportFormat format);
std::string results_export_log_line(const std::string& path);

}  // namespace tavno
