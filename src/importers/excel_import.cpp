#include "excel_import.hpp"

#include <filesystem>
#include <optional>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "importers/excel_columns.hpp"
#include "importers/jobs_by_serial.hpp"
#include "importers/sheet_reader.hpp"
#include "importers/workbook_error.hpp"
#include "jobs/refusal.hpp"

namespace tavno {

namespace {

Refusal no_data(const std::string& text) {
    return Refusal(Refusal::Kind::warning, "엑셀 데이터 없음", text);
}

std::string cell_text(const std::vector<CellValue>& row, size_t column) {
    return column < row.size() ? cell_to_text(row[column]) : std::string();
}

}  // namespace

ExcelImport jobs_from_excel_file(const std::string& path, const std::vector<JobRecord>& jobs,
                                 std::string_view default_pdf_file3) {
    const JobsBySerial known(jobs, default_pdf_file3);
    ExcelImport result{{}, std::filesystem::path(path).filename().string(), 0, 0};
    std::optional<ExcelColumns> columns;
    std::unordered_set<std::string> seen;

    const auto on_row = [&](const std::vector<CellValue>& row) {
        if (!columns) {
            columns = resolve_excel_columns(row);
            if (!columns)
                throw Refusal(Refusal::Kind::error, "엑셀 헤더 오류",
                              "첫 행 헤더에 아래 3개 컬럼이 필요합니다.\n- 시리얼\n"
                              "- 칼러미터(또는 컬러미터)\n- 흑백미터");
            return;
        }
        std::string serial = cell_text(row, columns->serial_no);
        if (serial.empty()) return;
        if (!seen.insert(serial).second) {
            ++result.skipped_duplicates;
            return;
        }
        JobRecord job = known.job_for(serial);
        if (std::string colour = cell_text(row, columns->c_meter); !colour.empty())
            job["c_meter"] = std::move(colour);
        if (std::string black = cell_text(row, columns->b_meter); !black.empty())
            job["b_meter"] = std::move(black);
        job["serial_no"] = std::move(serial);
        // job_for gave a normalized row and only texts were set since: normalizing again
        // would change nothing and doubles the cost of a long sheet.
        result.jobs.push_back(std::move(job));
        ++result.loaded_rows;
    };

    try {
        read_active_sheet_rows(path, on_row);
    } catch (const WorkbookError& e) {
        throw Refusal(Refusal::Kind::error, "엑셀 열기 실패", e.what());
    }
    if (!columns) throw no_data("엑셀 파일에 데이터가 없습니다.");
    if (result.jobs.empty()) throw no_data("유효한 시리얼 데이터가 없습니다.");
    return result;
}

std::string excel_import_log_line(const ExcelImport& r) {
    std::string line =
        "엑셀 불러오기 완료: " + r.basename + " / " + std::to_string(r.loaded_rows) + "건";
    if (r.skipped_duplicates > 0)
        line += " / 중복 시리얼 " + std::to_string(r.skipped_duplicates) + "건 제외";
    return line;
}

}  // namespace tavno
