#pragma once
// The job list rebuilt from an Excel meter sheet: one row per serial with its two meters.

#include <string>
#include <string_view>
#include <vector>

#include "jobs/job_record.hpp"

namespace tavno {

struct ExcelImport {
    std::vector<JobRecord> jobs;
    std::string basename;
    size_t loaded_rows = 0;
    size_t skipped_duplicates = 0;
};

// One row per distinct serial of the workbook's active sheet, in sheet order, keeping the rows
// already listed for those serials and taking the sheet's non-empty meters. Throws
// Refusal: "엑셀 열기 실패" for a file that is not a readable workbook, breaks the
// reader's limits, holds more than kMaxJobs serials or more than 64 MB of text in the cells the
// import takes; "엑셀 데이터 없음" for a sheet without rows or without any serial; "엑셀 헤더
// 오류" when row 1 lacks a column.
ExcelImport jobs_from_excel_file(const std::string& path, const std::vector<JobRecord>& jobs,
                                 std::string_view default_pdf_file3);
std::string excel_import_log_line(const ExcelImport& result);

}  // namespace tavno
