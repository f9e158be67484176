/*
 * Imports serial numbers from plain text files and checks the merged job list. The serials found
 * in the files decide which rows come out: a listed row with the same serial is carried over, and
 * other listed rows are dropped. Inputs are fixture files and small temporary files that the tests
 * write and remove themselves.
 */
#include "importers/serial_text_import.hpp"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "fixtures.hpp"
#include "jobs/refusal.hpp"

using namespace tavno;

namespace {

std::vector<std::string> serials_of(const std::vector<JobRecord>& jobs) {
    std::vector<std::string> serials;
    for (const auto& job : jobs) serials.push_back(job["serial_no"]);
    return serials;
}

std::string temp_file_with(const std::string& name, const std::string& bytes) {
    const auto path = std::filesystem::temp_directory_path() / ("tavno_serial_" + name);
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

}  // namespace

TEST(SerialTextImport, MergesFilesWithTheRowsAlreadyListed) {
    const std::vector<JobRecord> jobs = {
        {{"serial_no", " AB12345678 "}, {"confirmer", "먼저"}},
        {{"serial_no", "cd34567890"}, {"confirmer", "소문자"}},
        {{"serial_no", ""}, {"confirmer", "시리얼 없음"}},
        {{"serial_no", "AB123456CD"}, {"confirmer", "앞 행"}},
        {{"serial_no", "AB123456CD"}, {"confirmer", "뒤 행"}, {"c_meter", 7}},
    };
    const auto result = jobs_from_serial_text_files(
        {fixture("serials_cp949.txt"), fixture("serials_utf8.txt")}, jobs, "/d.pdf");

    // The match ignores the spaces around AB12345678, but the carried row keeps them. The listed
    // cd34567890 does not match CD34567890 and is dropped.
    EXPECT_EQ(serials_of(result.jobs),
              (std::vector<std::string>{" AB12345678 ", "CD34567890", "CD345678", "AB123456CD",
                                        "ABCDEFGHIJ0123456789"}));
    EXPECT_EQ(result.jobs[0]["confirmer"], "먼저");
    EXPECT_EQ(result.jobs[1]["confirmer"], "") << "a serial in another letter case is a new row";
    // Of two listed rows with the same serial the later one is kept, and its number 7 reads back
    // as text.
    EXPECT_EQ(result.jobs[3]["confirmer"], "뒤 행");
    EXPECT_EQ(result.jobs[3]["c_meter"], "7");
    EXPECT_EQ(result.jobs[2]["file3"], "/d.pdf");
    EXPECT_EQ(result.jobs[2]["handle"], "미터 확인");
    EXPECT_EQ(serial_text_import_log_line(result),
              "TXT 시리얼 불러오기 완료(선택): 파일 2개 / 시리얼 5개");
}

TEST(SerialTextImport, ValidUtf8IsNeverReadAsTheCodePage) {
    // These bytes are also valid code page 949, where the A joins the character before it.
    const std::string path = temp_file_with("both.txt", "각ABCDEFGH1\n");
    // 각 is EA B0 81 in UTF-8. Code page 949 would pair 81 with the A (41) and leave BCDEFGH1.
    EXPECT_EQ(serials_of(jobs_from_serial_text_files({path}, {}, "").jobs),
              std::vector<std::string>{"ABCDEFGH1"});
    std::filesystem::remove(path);
}

TEST(SerialTextImport, FilesWithoutSerialsEmptyTheList) {
    const std::string path = temp_file_with("none.txt", "시리얼 없음 AB12345\n");
    // AB12345 does not count as a serial, so nothing is found and the listed AB123456CD goes too.
    // No refusal is raised, unlike in the Excel import.
    const auto result = jobs_from_serial_text_files({path}, {{{"serial_no", "AB123456CD"}}}, "");
    EXPECT_TRUE(result.jobs.empty());
    EXPECT_EQ(serial_text_import_log_line(result),
              "TXT 시리얼 불러오기 완료(선택): 파일 1개 / 시리얼 0개");
    std::filesystem::remove(path);
}

TEST(SerialTextImport, UnreadableFileStopsAtThatFile) {
    const std::pair<std::string, const char*> bad_files[] = {
        {fixture("serials_utf16.txt"), "UTF-8도 한국어 Windows 코드(CP949)도 아닌 파일입니다."},
        {fixture("missing.txt"), "파일을 읽을 수 없습니다"},
        {TAVNO_FIXTURES_DIR, "파일을 읽을 수 없습니다"},
    };
    for (const auto& [path, reason] : bad_files) {
        try {
            // The readable file comes first, so the message must name the second path, followed by
            // its reason.
            jobs_from_serial_text_files({fixture("serials_utf8.txt"), path}, {}, "");
            ADD_FAILURE() << path << " was accepted";
        } catch (const Refusal& e) {
            EXPECT_EQ(e.kind(), Refusal::Kind::error);
            EXPECT_EQ(e.title(), "TXT 시리얼 불러오기 실패");
            EXPECT_NE(std::string(e.what()).find(path + "\n" + reason), std::string::npos)
                << e.what();
        }
    }
}
