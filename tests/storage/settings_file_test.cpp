/*
 * Checks that settings and job rows survive the way into a JSON file and back, and that unusable
 * files are refused with a message naming the problem. Two builders supply a fixed configuration
 * and two rows; a test either saves these or writes raw text, then loads the file and compares
 * bytes, fields, rows or the Refusal thrown. The golden file pins the saved layout, so changing
 * the builders' values or their order means changing that file as well. Each test has its own
 * temporary folder, and within a test later writes to the default path replace earlier ones.
 */
#include "storage/settings_file.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include "file_helpers.hpp"
#include "jobs/refusal.hpp"
#include "jobs/success_words.hpp"

namespace tavno::storage {
namespace {

using nlohmann::ordered_json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::read_bytes;
using testing::write_bytes;

// The settings as the window collects them, in the order it creates its fields.
ConfigRecord window_config() {
    // Two values do not come back from a saved file as given here: the password is left out of it,
    // and the empty timeout is loaded as 15000.
    return build_config({
        {"login_id", "김기사"},
        {"login_password", " 비밀 번호 "},
        {"login_url", default_login_url()},
        {"call_list_url", default_call_list_url()},
        {"slow_mo_ms", "250"},
        {"default_timeout_ms", ""},
        {"headless", true},
        {"dry_run", false},
    });
}

// The rows as the job list holds them: the first one's result comes from its stored words.
JobList sample_jobs() {
    JobList jobs;
    // The first row's message holds what JSON has to escape: quotes, a backslash, a newline, a tab
    // and a control character. The second mixes numbers, flags and nested values; array() and
    // object() are spelled out because bare braces could not tell the two kinds of empty apart.
    jobs.assign({
        normalize_job({{"serial_no", "ABC12345"},
                       {"confirmer", "홍길동"},
                       {"arr_time", "09:00"},
                       {"result_msg", "실패: \"작업 시작\" 버튼 없음 C:\\temp\n다음 줄\t탭 \x01"}}),
        normalize_job({{"visit_type", "예방점검"},
                       {"p_code", 1234},
                       {"complete_submit", true},
                       {"c_meter", 8450},
                       {"memo",
                        {{"태그", ordered_json::array()},
                         {"빈", ordered_json::object()},
                         {"값", {1, 2.5, true, nullptr, "가"}}}}}),
    });
    return jobs;
}

// For text fields only: std::get throws if the field found holds a bool, which is why the tests
// read flags by position. A missing key gives a marker instead of an empty string, so that it
// differs from an empty value.
std::string field_text(const std::vector<ConfigField>& fields, const std::string& key) {
    for (const auto& field : fields)
        if (field.key == key) return std::get<std::string>(field.value);
    return "<absent>";
}

class SettingsFile : public ::testing::Test {
  protected:
    std::string path(const char* name = "settings.json") const {
        return folder.filePath(name).toStdString();
    }
    // Writes the bytes unchanged, so that even invalid UTF-8 or a byte order mark reaches the
    // loader. The empty second argument means these loads name no default attachment.
    LoadedSettings load_text(const std::string& text) {
        write_bytes(path(), text);
        return load_settings_file(path(), "");
    }

    QTemporaryDir folder;
};

TEST_F(SettingsFile, SavedTextMatchesTheGoldenFileByteForByte) {
    save_settings_file(path(), window_config(), sample_jobs());
    // Only the golden text has its line ends adapted to the platform; the saved bytes are compared
    // as they are.
    EXPECT_EQ(read_bytes(path()),
              testing::with_platform_line_ends(read_bytes(GOLDEN_DIR "/settings.json")));
}

TEST_F(SettingsFile, EmptyJobListIsWrittenAsEmptyArray) {
    save_settings_file(path(), window_config(), {});
    EXPECT_THAT(read_bytes(path()),
                HasSubstr(testing::with_platform_line_ends("\n  },\n  \"jobs\": []\n}")));
}

TEST_F(SettingsFile, RoundTripKeepsRowsTypesAndUnknownMembers) {
    const JobList jobs = sample_jobs();
    save_settings_file(path(), window_config(), jobs);
    const LoadedSettings loaded = load_settings_file(path(), "");
    JobList again;
    // Assigning works the results out again from the loaded rows, as it did for the originals, so
    // comparing them below also tests that the stored words are enough.
    again.assign(loaded.jobs);

    // Stops the test here on a mismatch, since the loop indexes both lists.
    ASSERT_EQ(again.size(), jobs.size());
    for (size_t i = 0; i < jobs.size(); ++i) {
        // Comparing dumps also catches a changed member order or type, such as 8450 turned into
        // "8450", which would be written with quotes.
        EXPECT_EQ(again[i].dump(), jobs[i].dump()) << "row " << i;
        EXPECT_EQ(again.result(i), jobs.result(i)) << "row " << i;
    }
    // Two equally wrong results would pass the comparison above, so the expected kind is stated
    // once outright.
    EXPECT_EQ(again.result(0).kind, ResultKind::failed);

    std::vector<std::string> keys;
    for (const auto& field : loaded.fields) keys.push_back(field.key);
    EXPECT_THAT(keys, ElementsAre("login_id", "login_url", "call_list_url", "slow_mo_ms",
                                  "default_timeout_ms", "headless", "dry_run"));
    EXPECT_EQ(field_text(loaded.fields, "login_id"), "김기사");
    EXPECT_EQ(field_text(loaded.fields, "slow_mo_ms"), "250");
    EXPECT_EQ(field_text(loaded.fields, "default_timeout_ms"), "15000");
    // Positions 5 and 6 are headless and dry_run in the key order just checked.
    EXPECT_EQ(std::get<bool>(loaded.fields[5].value), true);
    EXPECT_EQ(std::get<bool>(loaded.fields[6].value), false);
}

TEST_F(SettingsFile, LoadingAppliesKnownFieldsAndObjectRows) {
    const LoadedSettings loaded = load_text(R"({
        "config": {"memo": "x", "default_timeout_ms": 0, "slow_mo_ms": " 250 ",
                   "login_password": "옛 비밀번호", "headless": true},
        "jobs": [{"serial_no": "A1"}, "text", 7, null, [], {"serial_no": "B2", "extra": [1]}]
    })");

    // Of the five members, memo is no known field and is dropped. The password is accepted from a
    // file that has one, although saving leaves it out. The assertion also guards the index 3 used
    // below.
    ASSERT_EQ(loaded.fields.size(), 4u);
    EXPECT_EQ(field_text(loaded.fields, "default_timeout_ms"), "0");
    EXPECT_EQ(field_text(loaded.fields, "slow_mo_ms"), " 250 ") << "a whole number as text";
    EXPECT_EQ(field_text(loaded.fields, "login_password"), "옛 비밀번호");
    EXPECT_EQ(std::get<bool>(loaded.fields[3].value), true);

    // Four of the six elements are not objects and are skipped without refusing the file.
    ASSERT_EQ(loaded.jobs.size(), 2u);
    // A loaded row is filled out just as normalize_job would do it, while a member it does not
    // know, like extra below, is kept.
    EXPECT_EQ(loaded.jobs[0].dump(), normalize_job({{"serial_no", "A1"}}).dump());
    EXPECT_EQ(loaded.jobs[1]["extra"], ordered_json::array({1}));
}

// An absent member is no error, unlike one present with the wrong type, which is refused. An empty
// object still counts as a row.
TEST_F(SettingsFile, MissingMembersLeaveFieldsAndEmptyTheJobList) {
    const LoadedSettings no_jobs = load_text(R"({"config": {"login_id": "kim"}})");
    EXPECT_EQ(no_jobs.fields.size(), 1u);
    EXPECT_TRUE(no_jobs.jobs.empty());

    const LoadedSettings no_config = load_text(R"({"jobs": [{}]})");
    EXPECT_TRUE(no_config.fields.empty());
    EXPECT_EQ(no_config.jobs.size(), 1u);
}

TEST_F(SettingsFile, TaughtSuccessWordsSurviveASaveAndALoad) {
    ConfigRecord config = window_config();
    const SuccessWords taught{{"접수 내용이 반영되었습니다"}, {"마감 처리됨", "Closed."}};
    set_success_words(config, taught);
    save_settings_file(path(), config, sample_jobs());
    EXPECT_EQ(load_settings_file(path(), "").success_words, taught);
}

// Words the file cannot give are none, and the rest of the file loads as ever: the technician
// teaches them again, which is less trouble than a settings file refused whole.
TEST_F(SettingsFile, SuccessWordsOfAnOlderOrIllShapedFileAreNoneOrThoseThatCanBeRead) {
    // Each member is spliced into the config after login_id, hence the leading comma. In the last
    // case "save" is no array and gives nothing; of the completion words, 1 and null are not text,
    // the empty one is dropped, and the trimmed " 마감됨 " equals the later "마감됨", so one word
    // remains.
    const struct {
        std::string member;
        SuccessWords words;
    } cases[] = {
        {"", {}},
        {R"(, "success_words": "접수 내용이 반영되었습니다")", {}},
        {R"(, "success_words": ["접수 내용이 반영되었습니다"])", {}},
        {R"(, "success_words": {"save": "반영됨", "completion": [1, " 마감됨 ", "", "마감됨", null]})",
         {{}, {"마감됨"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        const LoadedSettings loaded =
            load_text(R"({"config": {"login_id": "kim")" + c.member + R"(}, "jobs": [{}]})");
        EXPECT_EQ(loaded.success_words, c.words);
        EXPECT_EQ(loaded.fields.size(), 1u);
        EXPECT_EQ(loaded.jobs.size(), 1u);
    }
}

// A file3 of blanks counts as empty and gets the default; a path of the row's own is left alone.
TEST_F(SettingsFile, LoadedRowsGetTheDefaultAttachment) {
    write_bytes(path(), R"({"jobs": [{"file3": "  "}, {"file3": "own.pdf"}]})");
    const LoadedSettings loaded = load_settings_file(path(), "/docs/기본.pdf");
    EXPECT_EQ(loaded.jobs[0]["file3"], "/docs/기본.pdf");
    EXPECT_EQ(loaded.jobs[1]["file3"], "own.pdf");
}

TEST_F(SettingsFile, RefusesBadFilesWholeNamingTheProblem) {
    const struct {
        std::string text;
        std::string problem;
    } cases[] = {
        {"\xEF\xBB\xBF{\"jobs\": []}", "바이트 순서 표시(BOM)"},
        {"{\"jobs\": [", "JSON 형식이 올바르지 않습니다"},
        {"{\"config\": {\"login_id\": \"\xFF\"}}", "UTF-8 텍스트가 아닙니다"},
        {"[]", "최상위 값이 JSON 객체가 아닙니다"},
        {"\"settings\"", "최상위 값이 JSON 객체가 아닙니다"},
        {R"({"config": [], "jobs": []})", "\"config\"가 JSON 객체가 아닙니다"},
        {R"({"config": null})", "\"config\"가 JSON 객체가 아닙니다"},
        {R"({"config": {}, "jobs": {"0": {}}})", "\"jobs\"가 JSON 배열이 아닙니다"},
        {R"({"jobs": "ABC12345"})", "\"jobs\"가 JSON 배열이 아닙니다"},
        // A flag as text or as a number would read as true whatever it says.
        {R"({"config": {"dry_run": "false"}})",
         "\"dry_run\" 값 \"false\"은(는) true 또는 false가 아닙니다"},
        {R"({"config": {"headless": 1}})", "\"headless\" 값 1은(는) true 또는 false가 아닙니다"},
        {R"({"config": {"headless": null}})",
         "\"headless\" 값 null은(는) true 또는 false가 아닙니다"},
    };
    for (const auto& c : cases) {
        try {
            load_text(c.text);
            // Reached only if nothing was thrown. It records the failure without ending the loop,
            // so the remaining cases still run.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const Refusal& refusal) {
            EXPECT_EQ(refusal.kind(), Refusal::Kind::error);
            EXPECT_EQ(refusal.title(), "설정 불러오기 실패");
            EXPECT_THAT(std::string(refusal.what()), HasSubstr(c.problem)) << c.text;
            EXPECT_THAT(std::string(refusal.what()), HasSubstr(path())) << c.text;
        }
    }
}

TEST_F(SettingsFile, ReportsFilesThatCannotBeReadOrWritten) {
    EXPECT_THROW(load_settings_file(path("missing.json"), ""), Refusal);
    try {
        // Saving does not create missing folders; it must report the full path it could not write.
        save_settings_file(path("no/such/settings.json"), window_config(), {});
        ADD_FAILURE() << "saved into a missing folder";
    } catch (const Refusal& refusal) {
        EXPECT_EQ(refusal.title(), "설정 저장 실패");
        EXPECT_THAT(std::string(refusal.what()), HasSubstr("no/such/settings.json"));
    }
}

}  // namespace
}  // namespace tavno::storage
