/*
 * Tests the checks that report, before a row is used, which of its values the form would not take.
 * row_problems returns one message per problem in a fixed order, and an empty list for a good row;
 * rows_with_same_serial looks across the whole table instead. The attachment checks need real
 * files, so a fixture writes a few into a temporary folder before each test and removes them
 * afterwards.
 */
#include "jobs/row_check.hpp"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace tavno;

namespace {

class RowCheck : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ =
            std::filesystem::temp_directory_path() /
            ("row_check_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
        std::filesystem::create_directories(folder_);
        // One file that begins like a PDF, one with other bytes and one that is empty although its
        // name ends in .pdf.
        write("보고서.pdf", "%PDF-1.4\n...");
        write("사진.jpg", "\xFF\xD8\xFF\xE0");
        write("빈.pdf", "");
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Through char8_t: a plain narrow path means the ANSI code page on Windows.
    std::filesystem::path file(const std::string& name) const {
        return folder_ / std::u8string(name.begin(), name.end());
    }
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(file(name), std::ios::binary) << bytes;
    }
    // As a row holds it: UTF-8.
    std::string path(const std::string& name) const {
        const std::u8string text = file(name).u8string();
        return std::string(text.begin(), text.end());
    }

    // A row the form takes as it is.
    static JobRecord good_row() {
        // The baseline must have no problems of its own, as each case changes only a few members.
        // The 9:30 with one hour digit is on purpose, and the attachments stay blank, which is
        // allowed.
        return normalize_job(JobRecord{{"serial_no", "ABCD1234"},
                                       {"mov_time", "20"},
                                       {"arr_time", "09:00"},
                                       {"job_fin_time", "9:30"},
                                       {"c_meter", "1200"},
                                       {"b_meter", "34500"}},
                             "");
    }

    std::filesystem::path folder_;
};

TEST_F(RowCheck, EachProblemNamedInTheFormsOrder) {
    struct Case {
        JobRecord changes;
        std::vector<std::string> problems;
    };
    // 9:30 against 10:00 must be compared as times: as text, 9:30 would sort after 10:00 and the
    // row would pass. Equal times are refused too. When the times themselves cannot be read, only
    // their format is reported and not their order.
    const Case cases[] = {
        {JobRecord::object(), {}},
        {{{"mov_time", ""}}, {}},
        {{{"mov_time", "1:20"}}, {"이동시간: 분 단위 정수가 아님 (1:20)"}},
        {{{"arr_time", ""}}, {"작업시작: 비어 있음"}},
        {{{"arr_time", "25:00"}, {"job_fin_time", "9시"}},
         {"작업시작: 시:분 형식이 아님 (25:00)", "작업완료: 시:분 형식이 아님 (9시)"}},
        {{{"arr_time", "10:00"}}, {"작업완료(9:30)가 작업시작(10:00)보다 늦지 않음"}},
        {{{"arr_time", "9:30"}}, {"작업완료(9:30)가 작업시작(9:30)보다 늦지 않음"}},
        // The minutes are the form's own to work out unless its calculation is off.
        {{{"pur_job_time", "약 30"}}, {}},
        {{{"pur_job_time", "약 30"}, {"use_auto_calc", false}},
         {"소요시간(분): 정수가 아님 (약 30)"}},
        {{{"c_meter", "12,500"}, {"b_meter", ""}},
         {"컬러미터: 정수가 아님 (12,500)", "흑백미터: 비어 있음"}},
        {{{"c_meter", "-3"}}, {"컬러미터: 정수가 아님 (-3)"}},
        {{{"visit_type", "고장수리"}}, {"방문유형: 양식에 없는 값 (고장수리)"}},
    };
    for (const Case& c : cases) {
        JobRecord row = good_row();
        // Changes are laid over a fresh good row, so nothing carries over from one case to the
        // next.
        for (const auto& [key, value] : c.changes.items()) row[key] = value;
        EXPECT_EQ(row_problems(row), c.problems) << c.changes.dump();
    }
}

TEST_F(RowCheck, AttachmentsMustBeReadablePdfFiles) {
    JobRecord row = good_row();
    row["file1"] = path("보고서.pdf");
    row["file2"] = path("사진.jpg");
    row["file3"] = path("없는.pdf");
    EXPECT_EQ(row_problems(row),
              (std::vector<std::string>{"첨부파일2: PDF 파일이 아님 (" + path("사진.jpg") + ")",
                                        "첨부파일3: 파일 없음 (" + path("없는.pdf") + ")"}));
    // The name alone is not enough: an empty file ending in .pdf is refused as well.
    row["file2"] = path("빈.pdf");
    // A folder exists but is not a file, so it is reported as a missing file.
    row["file3"] = folder_.string();
    EXPECT_EQ(row_problems(row),
              (std::vector<std::string>{"첨부파일2: PDF 파일이 아님 (" + path("빈.pdf") + ")",
                                        "첨부파일3: 파일 없음 (" + folder_.string() + ")"}));
}

TEST(RowsWithSameSerial, OtherRowsOfTheSameSerialWhateverItsCase) {
    // Serials are compared trimmed and without regard to case, so rows 0, 2 and 4 belong together,
    // each listing the other two. Empty or absent serials never match one another, or all unfilled
    // rows would be reported as duplicates.
    const std::vector<JobRecord> table = {
        {{"serial_no", "ABCD1234"}}, {{"serial_no", ""}},         {{"serial_no", " abcd1234 "}},
        {{"serial_no", "ZXCV0987"}}, {{"serial_no", "ABCD1234"}}, JobRecord::object(),
        {{"serial_no", ""}},
    };
    const std::vector<std::vector<std::size_t>> expected = {{2, 4}, {}, {0, 4}, {}, {0, 2}, {}, {}};
    EXPECT_EQ(rows_with_same_serial(table), expected);
    // Indices count from 0 but the message counts rows from 1, so 2 and 4 are shown as 3 and 5.
    EXPECT_EQ(same_serial_problem({2, 4}), "같은 시리얼이 3, 5행에도 있음");
}

}  // namespace
