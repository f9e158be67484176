/*
 * Pins down the text form of JSON files from both sides: json_text must produce exact bytes, and
 * parse_json_text must read them back or refuse them with a message that locates the problem.
 * Writing is checked against a table of values, then by a round trip. Reading is checked with CRLF
 * input and with broken texts, where a std::runtime_error carrying the expected Korean wording is
 * required.
 */
#include "storage/json_text.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "file_helpers.hpp"

namespace tavno::storage {
namespace {

using nlohmann::ordered_json;
using ::testing::HasSubstr;

TEST(JsonText, WritesTheFileFormForEdgeValues) {
    // Empty containers stay on one line, even when nested. Control character 0x1f is escaped while
    // 0x7f and the slash are written as they are, and 12 and 12.0 keep their difference.
    const struct {
        ordered_json value;
        std::string text;
    } cases[] = {
        {ordered_json::object(), "{}"},
        {ordered_json::array(), "[]"},
        {ordered_json{{"login_id", "kim"}}, "{\n  \"login_id\": \"kim\"\n}"},
        {ordered_json{{"jobs", ordered_json::array()}, {"config", ordered_json::object()}},
         "{\n  \"jobs\": [],\n  \"config\": {}\n}"},
        {ordered_json{{"이름", "홍길동\u3000"}}, "{\n  \"이름\": \"홍길동\u3000\"\n}"},
        {ordered_json{{"t", "\"\\/\b\f\n\r\t\x1f\x7f"}},
         "{\n  \"t\": \"\\\"\\\\/\\b\\f\\n\\r\\t\\u001f\x7f\"\n}"},
        {ordered_json{{"n", ordered_json::array({12, 12.0, -0.5, 1e16})}},
         "{\n  \"n\": [\n    12,\n    12.0,\n    -0.5,\n    1e+16\n  ]\n}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(json_text(c.value), testing::with_platform_line_ends(c.text)) << c.value.dump();
}

TEST(JsonText, ReadsBackWhatItWrites) {
    // Member b comes before a, so sorting the names would show in the dump.
    const ordered_json value = {{"b", {{"z", 1}, {"a", ordered_json::array()}}}, {"a", "가\n나"}};
    const ordered_json read = parse_json_text(json_text(value));
    EXPECT_EQ(read, value);
    EXPECT_EQ(read.dump(), value.dump()) << "member order must survive";
}

// Files written on Windows end their lines with CRLF; they open here alike, and a broken one
// still names the line and character where it breaks.
TEST(JsonText, ReadsFilesWithWindowsLineEndings) {
    EXPECT_EQ(parse_json_text("{\r\n  \"login_id\": \"김기사\"\r\n}"),
              (ordered_json{{"login_id", "김기사"}}));
    try {
        parse_json_text("{\r\n  \"이름\": 홍길동\r\n}");
        ADD_FAILURE() << "accepted broken JSON";
    } catch (const std::runtime_error& error) {
        // Positions count characters, not bytes: two spaces, the quoted two-syllable name, the
        // colon and a space make 8, so the bad value starts at 9. Counted in UTF-8 bytes it would
        // be 13.
        EXPECT_THAT(error.what(), HasSubstr("2번째 줄 9번째 글자"));
    }
}

TEST(JsonText, RefusesTextThatIsNotPlainUtf8Json) {
    // C0 AF is an overlong encoding and EA B0 a three-byte sequence missing its last byte.
    const struct {
        std::string text;
        std::string problem;
    } cases[] = {
        {"\xEF\xBB\xBF{}", "바이트 순서 표시(BOM)"},
        {"{\"a\": \"\xC0\xAF\"}", "UTF-8 텍스트가 아닙니다"},
        {"{\"a\": \"\xEA\xB0\"}", "UTF-8 텍스트가 아닙니다"},
        {"", "JSON 형식이 올바르지 않습니다 (1번째 줄 1번째 글자)"},
        {"{\n  \"이름\": 홍길동\n}", "JSON 형식이 올바르지 않습니다 (2번째 줄 9번째 글자)"},
        {"{\"a\": 1,}", "JSON 형식이 올바르지 않습니다"},
        {"{\"a\": NaN}", "JSON 형식이 올바르지 않습니다"},
    };
    for (const auto& c : cases) {
        try {
            parse_json_text(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const std::runtime_error& error) {
            EXPECT_THAT(error.what(), HasSubstr(c.problem)) << c.text;
        }
    }
}

}  // namespace
}  // namespace tavno::storage
