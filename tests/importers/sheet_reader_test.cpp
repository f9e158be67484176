/*
 * Reads workbook fixtures through read_active_sheet_rows and compares the cells it hands to its
 * callback with literal rows. One helper gathers those rows into a vector; the other runs it and
 * turns a WorkbookError into its message, so that refusals can be compared as text. The first
 * tests cover well-formed workbooks, the later ones broken, oversized and damaged packages, for
 * which WorkbookError is the only exception accepted.
 */
#include "importers/sheet_reader.hpp"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "importers/workbook_error.hpp"

using namespace tavno;

namespace {

using Row = std::vector<CellValue>;
using S = std::string;

std::vector<Row> rows_of(const std::string& path, std::uint64_t limit = kMaxWorkbookPartBytes) {
    std::vector<Row> rows;
    read_active_sheet_rows(
        path, [&](const SheetRow& row) { rows.push_back(row.values()); }, limit);
    return rows;
}

// Any exception other than WorkbookError passes through and fails the calling test. A file that
// reads gives a fixed English sentence, which matches none of the Korean reasons the tests look
// for.
std::string workbook_error_of(const std::string& path,
                              std::uint64_t limit = kMaxWorkbookPartBytes) {
    try {
        rows_of(path, limit);
    } catch (const WorkbookError& e) {
        return e.what();
    }
    return "read without error";
}

CellDateTime date_time(int y, int mo, int d, int h, int mi, int s, bool has_date, bool has_time) {
    return {y, mo, d, h, mi, s, has_date, has_time};
}

}  // namespace

TEST(SheetReader, SharedStringsRichTextPhoneticRunsAndPrefixes) {
    const auto rows = rows_of(fixture("shared_rich_prefixed.xlsx"));
    // ASSERT rather than EXPECT, because the lines below index up to rows[7] and must not run on a
    // shorter vector.
    ASSERT_EQ(rows.size(), 8u) << "rows 1 to 8, the missing row 7 included";
    EXPECT_EQ(rows[0], (Row{1LL, S("Serial No."), S("C_Meter"), S("흑백 미터"), S("시리얼")}));
    EXPECT_EQ(rows[1], (Row{{}, S("AB1234567"), 12045LL, 8450.5, S("IGNORED01")}));
    EXPECT_EQ(rows[2], (Row{{}, S(" TV000002 "), 12090.0}));
    EXPECT_EQ(rows[5], Row{});
    EXPECT_EQ(rows[6], Row{});
    EXPECT_EQ(rows[7], (Row{{}, 20240001LL, 0LL, 12045.0}));
}

TEST(SheetReader, OpenpyxlInlineStringsFormulasAndDatesOnTheActiveSecondSheet) {
    const auto rows = rows_of(fixture("openpyxl_second_active.xlsx"));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (Row{S("시리얼번호"), S("컬러미터"), S("흑백미터"), S("점검일")}));
    EXPECT_EQ(rows[1],
              (Row{S("OP000001"), 12045LL, 12045LL, date_time(2024, 3, 5, 0, 0, 0, true, false)}));
    EXPECT_EQ(rows[2],
              (Row{S("OP000002"), {}, true, date_time(2024, 3, 5, 13, 45, 30, true, true)}))
        << "a formula without a stored result is empty";
    // With has_date false the cell is a time of day only, 09:05, and its date part is the
    // placeholder 1899-12-31.
    EXPECT_EQ(rows[3],
              (Row{S("OP000003"), 24090LL, {}, date_time(1899, 12, 31, 9, 5, 0, false, true)}));
}

TEST(SheetReader, MacroWorkbookWithAbsoluteTargetsAnd1904Dates) {
    const auto rows = rows_of(fixture("macro_enabled.xlsm"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1],
              (Row{S("MX000001"), 300LL, 200LL, date_time(1904, 1, 1, 0, 0, 0, true, false)}));
}

TEST(SheetReader, BadFilesAreRefusedWithTheirReason) {
    const std::pair<std::string, const char*> bad_files[] = {
        {"not_a_zip.xlsx", "엑셀 통합문서(.xlsx, .xlsm) 형식이 아닙니다"},
        {"missing.xlsx", "파일을 열 수 없습니다"},
        {"no_workbook.xlsx", "엑셀 통합문서가 들어 있지 않은 zip 파일입니다."},
        {"broken_xml.xlsx", "xl/worksheets/sheet1.xml 부분의 XML이 손상되었습니다"},
        {"unnamed_sheet.xlsx", "시트 'Sheet1'의 위치가 통합문서의 관계 정보에 없습니다."},
        {"entity_expansion.xlsx", "문서 형식 선언(DOCTYPE)"},
    };
    // The reason is searched for inside the message, so an entry may hold just a fragment of the
    // full text.
    for (const auto& [name, reason] : bad_files)
        EXPECT_NE(workbook_error_of(fixture(name)).find(reason), std::string::npos)
            << name << ": " << workbook_error_of(fixture(name));
}

TEST(SheetReader, PartsMayNotInflatePastTheLimit) {
    const std::string limit_exceeded =
        "xl/worksheets/sheet1.xml 부분의 압축을 풀면 1 MB를 넘습니다. 손상되었거나 악의적으로 "
        "만든 파일일 수 있습니다.";
    // Under the default limit the same file reads and has no rows, so the refusal below comes from
    // the limit of 1 << 20 bytes (1 MB) alone.
    EXPECT_TRUE(rows_of(fixture("inflates_to_3mb.xlsx")).empty());
    EXPECT_EQ(workbook_error_of(fixture("inflates_to_3mb.xlsx"), 1 << 20), limit_exceeded);
    EXPECT_EQ(workbook_error_of(fixture("inflates_past_its_header.xlsx"), 1 << 20), limit_exceeded)
        << "the bytes that come out count, not the size the header claims";
}

TEST(SheetReader, DamagedBytesGiveAnErrorNeverACrash) {
    std::ifstream in(fixture("shared_rich_prefixed.xlsx"), std::ios::binary);
    const std::string original{std::istreambuf_iterator<char>(in), {}};
    const auto path = std::filesystem::temp_directory_path() / "tavno_damaged.xlsx";
    int refused = 0;
    for (size_t at = 0; at < original.size(); ++at) {
        std::string bytes = original;
        // XOR with a nonzero value changes the byte whatever it was, so each round tests a file
        // with exactly one damaged byte.
        bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is read.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        try {
            rows_of(path.string());
        } catch (const WorkbookError&) {
            ++refused;
        }
    }
    std::filesystem::remove(path);
    // Some damaged bytes may go unnoticed, so only one refusal is required. The check also fails
    // if the fixture could not be opened, since the loop would then never run.
    EXPECT_GT(refused, 0);
}
