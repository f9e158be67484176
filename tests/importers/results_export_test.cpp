/*
 * Writes job results to a workbook or a CSV file and checks what lands on disk. Workbooks are read
 * back through the importer's sheet reader for their texts, and their raw XML parts are searched
 * for formulas and fill colours. The CSV is compared byte for byte. The tests share one job list
 * with awkward texts, and those built on the fixture class each work in a folder of their own.
 */
#include "importers/results_export.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "importers/sheet_reader.hpp"
#include "importers/zip_package.hpp"
#include "jobs/refusal.hpp"
#include "jobs/utf8_path.hpp"

using namespace tavno;

namespace {

namespace fs = std::filesystem;

class ResultsExport : public testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("tavno_results_export_" +
                   std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an aborted earlier run may have left, since one test counts the entries in
        // this folder.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string path(const std::string& name) const {
        return utf8_text(folder_ / path_from_utf8(name));
    }

    fs::path folder_;
};

// Sets no times, which is why the four time columns stay empty in the expected rows.
JobRecord job(const std::string& serial, const std::string& c_meter, const std::string& handle,
              const std::string& result) {
    return {{"serial_no", serial}, {"c_meter", c_meter},    {"b_meter", "8450"},
            {"handle", handle},    {"confirmer", "김민지"}, {"result_msg", result}};
}

JobList list_of(std::vector<JobRecord> records) {
    JobList list;
    list.assign(std::move(records));
    return list;
}

// Texts a spreadsheet would take for formulas, Korean, and meters that must stay digits.
const JobList kJobs = list_of({
    job("TAVNO123456", "12045", "미터 확인", "성공"),
    job("=HYPERLINK(\"http://x\")", "+8210", "-정기점검", "실패: 저장 버튼을 찾지 못함"),
    job("@SUM(A1)", "007", "점검, \"긴급\"\n두 줄", "확인 필요: 완료 후에도 목록에 남아 있음"),
    job("TAVNO123458", "", "", "성공 (확인 필요: 서명 확인)"),
    job("TAVNO123459", "", "\t=1+1", ""),
});

const LastRunTimes kTimes{"2026-12-17 08:01:02", "2026-12-17 08:05:10"};

const std::vector<std::string> kHeadings{"번호",     "시리얼번호",   "이동시간", "작업시작",
                                         "작업완료", "소요시간(분)", "작업내용", "컬러미터",
                                         "흑백미터", "확인자",       "결과"};

// Returns a text cell untouched, because cell_to_text trims and would hide whitespace lost or
// added at the edges.
std::string text_of(const CellValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    return cell_to_text(value);
}

std::vector<std::vector<std::string>> sheet_texts(const std::string& path) {
    std::vector<std::vector<std::string>> rows;
    read_active_sheet_rows(path, [&](const SheetRow& row) {
        std::vector<std::string> texts;
        for (const CellValue& value : row.values()) texts.push_back(text_of(value));
        rows.push_back(texts);
    });
    return rows;
}

std::string part_of(const std::string& path, const std::string& part) {
    std::string bytes;
    ZipPackage(path, kMaxWorkbookPartBytes).read(part, [&](std::string_view chunk) {
        bytes += chunk;
    });
    return bytes;
}

// The fill colour of a cell, followed from its style through the workbook's style table.
std::string fill_of(const std::string& sheet, const std::string& styles, const std::string& cell) {
    std::smatch found;
    if (!std::regex_search(sheet, found, std::regex("<c r=\"" + cell + "\" s=\"(\\d+)\"")))
        return "none";
    // The s attribute of a cell counts within cellXfs. Cutting there leaves out the xf entries of
    // cellStyleXfs, which stand earlier and would shift the index.
    const std::string cell_xfs = styles.substr(styles.find("<cellXfs"));
    std::vector<std::string> fill_ids;
    // Relies on each xf carrying a fillId; an entry without one would be missing from the list and
    // shift the later indexes.
    const std::regex xf("<xf [^>]*fillId=\"(\\d+)\"");
    for (auto it = std::sregex_iterator(cell_xfs.begin(), cell_xfs.end(), xf);
         it != std::sregex_iterator(); ++it)
        fill_ids.push_back((*it)[1]);
    // Two zero-based lookups: s="2" picks the third xf, whose fillId then picks the fill. at()
    // throws when an index is out of range.
    const std::size_t fill_id = std::stoul(fill_ids.at(std::stoul(found[1])));
    std::vector<std::string> fills;
    // [\s\S] also matches line breaks, and the lazy *? ends each match at the nearest closing tag.
    const std::regex fill("<fill>([\\s\\S]*?)</fill>");
    for (auto it = std::sregex_iterator(styles.begin(), styles.end(), fill);
         it != std::sregex_iterator(); ++it)
        fills.push_back((*it)[1]);
    std::smatch rgb;
    if (!std::regex_search(fills.at(fill_id), rgb, std::regex("fgColor rgb=\"FF([0-9A-F]{6})\"")))
        return "none";
    return rgb[1];
}

std::string file_bytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

}  // namespace

TEST(ExportFormatFor, CsvOnlyForACsvName) {
    EXPECT_EQ(export_format_for("/tmp/결과.CSV"), ExportFormat::csv);
    EXPECT_EQ(export_format_for("결과.csv"), ExportFormat::csv);
    EXPECT_EQ(export_format_for("결과.xlsx"), ExportFormat::xlsx);
    EXPECT_EQ(export_format_for("csv"), ExportFormat::xlsx);
}

TEST_F(ResultsExport, WorkbookReadsBackAsTheTableWithColouredResults) {
    const std::string workbook = path("결과.xlsx");
    write_results(workbook, kJobs, kTimes, ExportFormat::xlsx);

    const auto rows = sheet_texts(workbook);
    // The summary and the headings come first, so job i stands in rows[i + 2] and in sheet row i +
    // 3: the second job is rows[3] and its result is K4.
    ASSERT_EQ(rows.size(), kJobs.size() + 2);
    // Five jobs but four counted results: the last job has no result and falls in no group.
    EXPECT_EQ(rows[0], std::vector<std::string>{"마지막 실행: 2026-12-17 08:01:02 ~ 2026-12-17 "
                                                "08:05:10 / 성공 1건, 실패 1건, 확인 필요 2건"});
    EXPECT_EQ(rows[1], kHeadings);
    // Formula-looking texts come back as the very texts: a formula would read back empty.
    EXPECT_EQ(rows[3], (std::vector<std::string>{"2", "=HYPERLINK(\"http://x\")", "", "", "", "",
                                                 "-정기점검", "+8210", "8450", "김민지",
                                                 "실패: 저장 버튼을 찾지 못함"}));
    EXPECT_EQ(rows[4][1], "@SUM(A1)");
    EXPECT_EQ(rows[4][6], "점검, \"긴급\"\n두 줄");
    EXPECT_EQ(rows[4][7], "007") << "meters stay text, leading zeros included";
    EXPECT_EQ(rows[6].size(), 10u) << "a row without a result leaves its cell empty";

    const std::string sheet = part_of(workbook, "xl/worksheets/sheet1.xml");
    const std::string styles = part_of(workbook, "xl/styles.xml");
    EXPECT_EQ(sheet.find("<f>"), std::string::npos);
    EXPECT_EQ(fill_of(sheet, styles, "K3"), "C6EFCE");
    EXPECT_EQ(fill_of(sheet, styles, "K4"), "FFC7CE");
    EXPECT_EQ(fill_of(sheet, styles, "K5"), "FFEB9C");
    // This result starts with 성공 but also holds 확인 필요, which wins for the colour as it does in the
    // summary count.
    EXPECT_EQ(fill_of(sheet, styles, "K6"), "FFEB9C");
    EXPECT_EQ(fill_of(sheet, styles, "J3"), "none");
}

TEST_F(ResultsExport, CsvHasTheMarkQuotesAndNoFormulas) {
    const std::string csv = path("결과.csv");
    write_results(csv, kJobs, {}, ExportFormat::csv);
    const std::string bytes = file_bytes(csv);

    // Texts that start with =, +, -, @ or a tab get a leading apostrophe. Fields with a comma,
    // quote or line break are then wrapped in quotes, with inner quotes doubled. Rows end in \r\n,
    // while the break inside a field stays \n. Empty run times give 기록 없음.
    const std::string expected =
        "\xEF\xBB\xBF"
        "\"마지막 실행: 기록 없음 / 성공 1건, 실패 1건, 확인 필요 2건\"\r\n"
        "번호,시리얼번호,이동시간,작업시작,작업완료,소요시간(분),작업내용,컬러미터,흑백미터,확인자,"
        "결과\r\n"
        "1,TAVNO123456,,,,,미터 확인,12045,8450,김민지,성공\r\n"
        "2,\"'=HYPERLINK(\"\"http://x\"\")\",,,,,'-정기점검,'+8210,8450,김민지,"
        "실패: 저장 버튼을 찾지 못함\r\n"
        "3,'@SUM(A1),,,,,\"점검, \"\"긴급\"\"\n두 줄\",007,8450,김민지,"
        "확인 필요: 완료 후에도 목록에 남아 있음\r\n"
        "4,TAVNO123458,,,,,,,8450,김민지,성공 (확인 필요: 서명 확인)\r\n"
        "5,TAVNO123459,,,,,'\t=1+1,,8450,김민지,\r\n";
    EXPECT_EQ(bytes, expected);
}

TEST_F(ResultsExport, AFailedWriteLeavesNoFileBehind) {
    // A folder where the file should go: the write succeeds, the rename over it cannot.
    const std::string taken = path("결과.xlsx");
    // The entry inside keeps the folder from being empty, so a rename cannot quietly replace it.
    fs::create_directories(path_from_utf8(taken) / "inside");
    for (const ExportFormat format : {ExportFormat::xlsx, ExportFormat::csv}) {
        try {
            write_results(taken, kJobs, kTimes, format);
            ADD_FAILURE() << "written over a folder";
        } catch (const Refusal& refusal) {
            EXPECT_EQ(refusal.title(), "결과 내보내기 실패");
            EXPECT_NE(std::string(refusal.what()).find(taken), std::string::npos);
        }
        EXPECT_TRUE(fs::exists(path_from_utf8(taken) / "inside"));
        // Only the blocking folder may remain; a temporary file left beside it would make the
        // count 2.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1)
            << "the temporary file is gone";
    }
    // With the parent folder missing, no file can be created there at all, and this must end in
    // the same exception type.
    EXPECT_THROW(write_results(path("없는 폴더/결과.csv"), kJobs, kTimes, ExportFormat::csv),
                 Refusal);
}

TEST_F(ResultsExport, AnExistingFileIsReplacedWhole) {
    const std::string csv = path("결과.csv");
    // The old file is far longer than the new one, so a leftover tail would break the exact
    // comparison below. The temporary stream closes at the end of this statement, before the
    // export starts.
    std::ofstream(csv) << std::string(100000, 'x');
    write_results(csv, {}, kTimes, ExportFormat::csv);
    EXPECT_EQ(file_bytes(csv),
              "\xEF\xBB\xBF"
              "\"마지막 실행: 2026-12-17 08:01:02 ~ 2026-12-17 08:05:10 / 성공 0건, 실패 0건, 확인 "
              "필요 0건\"\r\n"
              "번호,시리얼번호,이동시간,작업시작,작업완료,소요시간(분),작업내용,컬러미터,흑백미터,"
              "확인자,결과\r\n");
}
