/*
 * Runs the Excel import end to end on fixture workbooks and on a sample workbook the program
 * writes itself. An import takes a path, the rows already listed and a text that ends up in file3
 * of a new row, and returns the merged jobs with a count of skipped duplicates. The tests reduce
 * the jobs to a serial and two meters for comparison, and check refusals by kind, title and part
 * of the message.
 */
#include "importers/excel_import.hpp"

#include <filesystem>
#include <functional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "fixtures.hpp"
#include "importers/excel_sample.hpp"
#include "importers/sheet_reader.hpp"
#include "jobs/refusal.hpp"

using namespace tavno;

namespace {

struct Meters {
    std::string serial, c_meter, b_meter;
    bool operator==(const Meters&) const = default;
};

// Lets a failed comparison print readable rows such as TV000002 12090/9 rather than raw bytes.
std::ostream& operator<<(std::ostream& out, const Meters& m) {
    return out << m.serial << " " << m.c_meter << "/" << m.b_meter;
}

std::vector<Meters> meters_of(const std::vector<JobRecord>& jobs) {
    std::vector<Meters> meters;
    for (const auto& job : jobs)
        meters.push_back({job["serial_no"], job["c_meter"], job["b_meter"]});
    return meters;
}

// Fails the test when the action returns normally. Only Refusal is caught here, so another
// exception type escapes to the test framework. The text needs to be just a part of what().
void expect_refused(const std::function<void()>& action, Refusal::Kind kind,
                    const std::string& title, const std::string& text) {
    try {
        action();
        ADD_FAILURE() << "expected " << title;
    } catch (const Refusal& e) {
        EXPECT_EQ(e.kind(), kind);
        EXPECT_EQ(e.title(), title);
        EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
    }
}

std::filesystem::path temp_path(const std::string& name) {
    return std::filesystem::temp_directory_path() / ("tavno_excel_" + name);
}

}  // namespace

TEST(ExcelImport, SheetRowsMergeWithTheRowsAlreadyListed) {
    const std::vector<JobRecord> jobs = {
        {{"serial_no", " TV000002 "}, {"confirmer", "유지"}, {"c_meter", "7"}, {"b_meter", "9"}},
        {{"serial_no", "ab1234567"}, {"confirmer", "소문자"}},
        {{"serial_no", ""}, {"confirmer", "시리얼 없음"}},
    };
    const auto result = jobs_from_excel_file(fixture("shared_rich_prefixed.xlsx"), jobs, "/d.pdf");
    // TV000002 matches despite the spaces around the listed serial: its c_meter goes from 7 to
    // 12090, while b_meter 9 and the confirmer stay. It was listed first but comes out second. The
    // listed ab1234567 and the row without a serial drop out.
    EXPECT_EQ(meters_of(result.jobs), (std::vector<Meters>{{"AB1234567", "12045", "8450.5"},
                                                           {"TV000002", "12090", "9"},
                                                           {"TV000003", "0", "0"},
                                                           {"20240001", "0", "12045"}}));
    EXPECT_EQ(result.jobs[0]["confirmer"], "") << "another letter case is another serial";
    EXPECT_EQ(result.jobs[1]["confirmer"], "유지");
    EXPECT_EQ(result.jobs[2]["file3"], "/d.pdf");
    EXPECT_EQ(result.skipped_duplicates, 1u);
    EXPECT_EQ(excel_import_log_line(result),
              "엑셀 불러오기 완료: shared_rich_prefixed.xlsx / 4건 / 중복 시리얼 1건 제외");
}

TEST(ExcelImport, WorkbooksOfOtherProducers) {
    const auto openpyxl = jobs_from_excel_file(fixture("openpyxl_second_active.xlsx"), {}, "");
    EXPECT_EQ(meters_of(openpyxl.jobs), (std::vector<Meters>{{"OP000001", "12045", "12045"},
                                                             {"OP000002", "0", "TRUE"},
                                                             {"OP000003", "24090", "0"}}));
    // Without duplicates the log line ends after the row count.
    EXPECT_EQ(excel_import_log_line(openpyxl),
              "엑셀 불러오기 완료: openpyxl_second_active.xlsx / 3건");

    const auto macro = jobs_from_excel_file(fixture("macro_enabled.xlsm"), {}, "");
    EXPECT_EQ(meters_of(macro.jobs), (std::vector<Meters>{{"MX000001", "300", "200"}}));
}

TEST(ExcelImport, RefusalsNameTheirBox) {
    using Kind = Refusal::Kind;
    // Returns a closure instead of importing at once, so that the exception is thrown inside the
    // try block of expect_refused.
    const auto load = [](const char* name) {
        return [name] { jobs_from_excel_file(fixture(name), {{{"serial_no", "KEEP0001"}}}, ""); };
    };
    expect_refused(load("empty_sheet.xlsx"), Kind::warning, "엑셀 데이터 없음",
                   "엑셀 파일에 데이터가 없습니다.");
    expect_refused(load("header_only.xlsx"), Kind::warning, "엑셀 데이터 없음",
                   "유효한 시리얼 데이터가 없습니다.");
    expect_refused(
        load("no_mono_column.xlsx"), Kind::error, "엑셀 헤더 오류",
        "첫 행 헤더에 아래 3개 컬럼이 필요합니다.\n- 시리얼\n- 칼러미터(또는 컬러미터)\n- "
        "흑백미터");
    expect_refused(load("broken_xml.xlsx"), Kind::error, "엑셀 열기 실패", "XML이 손상되었습니다");
    expect_refused(load("not_a_zip.xlsx"), Kind::error, "엑셀 열기 실패", "형식이 아닙니다");
}

TEST(ExcelSample, WritesTextCellsThatLoadBackAsThreeRows) {
    const auto path = temp_path("sample.xlsx");
    write_excel_sample(path.string());
    EXPECT_EQ(excel_sample_log_line(path.string()), "엑셀 샘플 저장: " + path.string());

    std::vector<std::vector<CellValue>> rows;
    read_active_sheet_rows(path.string(),
                           [&](const SheetRow& row) { rows.push_back(row.values()); });
    // One heading row and three data rows. The loop below looks at the stored types, because the
    // number 12045 and the text 12045 would give the same text.
    ASSERT_EQ(rows.size(), 4u);
    for (const auto& row : rows)
        for (const auto& cell : row) EXPECT_TRUE(std::holds_alternative<std::string>(cell));

    // Loading the sample through the real import shows that its headings satisfy the column
    // lookup.
    const auto result = jobs_from_excel_file(path.string(), {}, "");
    EXPECT_EQ(meters_of(result.jobs), (std::vector<Meters>{{"TAVNO123456", "12045", "8450"},
                                                           {"TAVNO123457", "12090", "8488"},
                                                           {"TAVNO123458", "12110", "8501"}}));
    std::filesystem::remove(path);
}

TEST(ExcelSample, UnwritablePathIsRefused) {
    // Nothing here creates the parent folder, so the file cannot be opened for writing.
    const auto path = temp_path("no such folder") / "sample.xlsx";
    expect_refused([&] { write_excel_sample(path.string()); }, Refusal::Kind::error,
                   "엑셀 샘플 저장 실패", path.string());
}
