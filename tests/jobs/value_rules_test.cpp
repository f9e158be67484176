/*
 * Checks how loosely typed JSON values become text, flags and whole numbers, and how text is
 * trimmed. Null, false, zero and empty containers count as nothing, while any non-empty string
 * counts as a set flag.
 */
#include "jobs/value_rules.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using nlohmann::ordered_json;
using namespace tavno;

TEST(ValueRules, TextOfEachKindOfValue) {
    // The number 0 gives no text but the string "0" keeps its digit, and 12.0 keeps its fraction
    // instead of turning into 12.
    const std::pair<ordered_json, std::string> cases[] = {
        {ordered_json(), ""},
        {false, ""},
        {0, ""},
        {0.0, ""},
        {"", ""},
        {ordered_json::array(), ""},
        {ordered_json::object(), ""},
        {"0", "0"},
        {"  a b ", "  a b "},
        {12, "12"},
        {-7, "-7"},
        {8450u, "8450"},
        {12.0, "12.0"},
        {0.1, "0.1"},
        {"한글", "한글"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(value_text(value), text) << value.dump();
}

TEST(ValueRules, FlagAndBlank) {
    EXPECT_FALSE(value_flag(ordered_json()));
    EXPECT_FALSE(value_flag(false));
    EXPECT_FALSE(value_flag(0));
    EXPECT_FALSE(value_flag(""));
    EXPECT_FALSE(value_flag(ordered_json::array()));
    // Text is judged by its length and not its meaning; is_blank below differs by taking white
    // space for nothing.
    EXPECT_TRUE(value_flag("false"));
    EXPECT_TRUE(value_flag("0"));
    EXPECT_TRUE(value_flag(2));
    EXPECT_TRUE(value_flag(" "));

    EXPECT_TRUE(is_blank(" \t\n"));
    EXPECT_TRUE(is_blank("\xE3\x80\x80"));  // ideographic space
    EXPECT_TRUE(is_blank(0));
    EXPECT_FALSE(is_blank(" x "));
}

TEST(ValueRules, TrimmingDropsEveryWideSpaceAtEitherEndAndKeepsOtherText) {
    for (const std::string space :
         {"\xC2\xA0", "\xC2\x85", "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x8A", "\xE2\x80\xA8",
          "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"}) {
        // An ordinary space follows the wide one in front and two wide ones stand behind, so
        // trimming must go on past the first.
        EXPECT_EQ(trimmed(space + " 김철수" + space + space), "김철수");
        EXPECT_EQ(trimmed(space + "a" + space), "a");
        EXPECT_EQ(trimmed(space), "");
    }
    // Characters that share a first byte with the wide spaces, and Hangul, stay.
    for (const std::string kept : {"김철수", "\xE2\x80\xA6끝\xE2\x80\xA6", "\xC2\xA9",
                                   "a\xC2\xA0"
                                   "b"})
        EXPECT_EQ(trimmed(kept), kept);
}

TEST(ValueRules, WholeNumbers) {
    EXPECT_EQ(parse_whole_number("15000"), 15000);
    EXPECT_EQ(parse_whole_number("  -10 "), -10);
    EXPECT_EQ(parse_whole_number("+3"), 3);
    EXPECT_EQ(parse_whole_number("0"), 0);
    // The last entry has twenty digits and does not fit in 64 bits; it must throw like malformed
    // text, not wrap.
    for (const char* bad : {"", "   ", "1.5", "12a", "--5", "+", "1 2", "99999999999999999999"})
        EXPECT_THROW(parse_whole_number(bad), std::runtime_error) << bad;
}
