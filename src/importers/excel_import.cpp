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
#include "jobs/utf8_path.hpp"

namespace tavno {

namespace {

Refusal no_data(const std::string& text) {
    return Refusal(Refusal::Kind::warning, "엑셀 데이터 없음", text);
}

// Every cell is within the format's limit, but a crafted sheet can name one long text in every
// row; the texts the import takes are held to a total far above any meter sheet's.
constexpr std::size_t kMaxTakenTextBytes = std::size_t{64} << 20;

class SheetTexts {
  public:
    CellValue cell(const SheetRow& row, std::size_t column) {
        CellValue value = row.cell(column);
        if (const auto* text = std::get_if<std::string>(&value)) {
            taken_bytes_ += text->size();
            if (taken_bytes_ > kMaxTakenTextBytes)
                throw WorkbookError(
                    "시트에서 읽은 텍스트가 64 MB를 넘습니다. 손상되었거나 "
                    "악의적으로 만든 파일일 수 있습니다.");
        }
        return value;
    }
    std::string text(const SheetRow& row, std::size_t column) {
        return cell_to_text(cell(row, column));
    }

  private:
    std::size_t taken_bytes_ = 0;
};

}  // namespace

ExcelImport jobs_from_excel_file(const std::string& path, const std::vector<JobRecord>& jobs,
                                 std::string_view default_pdf_file3) {
    struct SheetLine {
        std::string serial, colour, black;
    };
    std::vector<SheetLine> lines;
    size_t skipped_duplicates = 0;
    std::optional<ExcelColumns> columns;
    std::unordered_set<std::string> seen;
    SheetTexts texts;

    // Only the header and three cells of each row become texts: a sheet whose other cells all
    // name one huge shared string costs no more than one that leaves them empty. Records are
    // built once the whole sheet is read, so a sheet of too many serials is refused before.
    const auto on_row = [&](const SheetRow& row) {
        if (!columns) {
            columns = resolve_excel_columns(
                row.size(), [&](std::size_t column) { return texts.cell(row, column); });
            if (!columns)
                throw Refusal(Refusal::Kind::error, "엑셀 헤더 오류",
                              "첫 행 헤더에 아래 3개 컬럼이 필요합니다.\n- 시리얼\n"
                              "- 칼러미터(또는 컬러미터)\n- 흑백미터");
            return;
        }
        std::string serial = texts.text(row, columns->serial_no);
        if (serial.empty()) return;
        if (!seen.insert(serial).second) {
            ++skipped_duplicates;
            return;
        }
        if (lines.size() == kMaxJobs)
            throw WorkbookError(
                "시트의 시리얼이 100,000개를 넘습니다. 한 번에 불러올 수 있는 "
                "작업은 100,000건까지입니다.");
        lines.push_back({std::move(serial), texts.text(row, columns->c_meter),
                         texts.text(row, columns->b_meter)});
    };

    try {
        read_active_sheet_rows(path, on_row);
    } catch (const WorkbookError& e) {
        throw Refusal(Refusal::Kind::error, "엑셀 열기 실패", e.what());
    }
    if (!columns) throw no_data("엑셀 파일에 데이터가 없습니다.");
    if (lines.empty()) throw no_data("유효한 시리얼 데이터가 없습니다.");

    const JobsBySerial known(jobs, default_pdf_file3);
    ExcelImport result{
        {}, utf8_text(path_from_utf8(path).filename()), lines.size(), skipped_duplicates};
    result.jobs.reserve(lines.size());
    for (SheetLine& line : lines) {
        JobRecord job = known.job_for(line.serial);
        if (!line.colour.empty()) job["c_meter"] = std::move(line.colour);
        if (!line.black.empty()) job["b_meter"] = std::move(line.black);
        job["serial_no"] = std::move(line.serial);
        // job_for gave a normalized row and only texts were set since: normalizing again
        // would change nothing and doubles the cost of a long sheet.
        result.jobs.push_back(std::move(job));
    }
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
