/*
 * Writes a small fixed workbook through libxlsxwriter, turning a failure to create or save it into
 * a Refusal that names the path.
 */
#include "excel_sample.hpp"

#include <array>

#include <xlsxwriter.h>

#include "jobs/refusal.hpp"

namespace tavno {

namespace {

// The first row is the header. Its names are among the aliases resolve_excel_columns accepts, so
// they must change together if the sample is to stay importable.
constexpr std::array<std::array<const char*, 3>, 4> kSampleRows{{
    {"시리얼", "칼러미터", "흑백미터"},
    {"TAVNO123456", "12045", "8450"},
    {"TAVNO123457", "12090", "8488"},
    {"TAVNO123458", "12110", "8501"},
}};

Refusal save_failed(const std::string& path, const std::string& reason) {
    return Refusal(Refusal::Kind::error, "엑셀 샘플 저장 실패", path + "\n" + reason);
}

}  // namespace

void write_excel_sample(const std::string& path) {
    lxw_workbook* workbook = workbook_new(path.c_str());
    if (!workbook) throw save_failed(path, "통합문서를 만들 수 없습니다.");
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "MeterData");
    for (lxw_row_t row = 0; row < kSampleRows.size(); ++row)
        for (lxw_col_t column = 0; column < kSampleRows[row].size(); ++column)
            worksheet_write_string(sheet, row, column, kSampleRows[row][column], nullptr);
    // Closing writes the file and releases the workbook, whether or not writing succeeds.
    const lxw_error error = workbook_close(workbook);
    // Problems with the path or the disk show up here, because the file is written on closing.
    if (error != LXW_NO_ERROR) throw save_failed(path, lxw_strerror(error));
}

std::string excel_sample_log_line(const std::string& path) { return "엑셀 샘플 저장: " + path; }

}  // namespace tavno
