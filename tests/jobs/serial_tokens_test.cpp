/*
 * Pins down how serials are picked out of free text: letters are upper-cased, unbroken runs of
 * eight or more letters and digits are kept whole, and a serial met again is dropped, both within
 * one text and across the texts added to one list.
 */
#include "jobs/serial_tokens.hpp"

#include <gtest/gtest.h>

using namespace tavno;

TEST(SerialTokens, MaximalRunsOfEightOrMoreAfterUpperCasing) {
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"sn: ab12-cd345678 x", {"CD345678"}},
        {"AB123456CD", {"AB123456CD"}},
        {"AB12345", {}},
        {"ABCDEFGHIJ0123456789", {"ABCDEFGHIJ0123456789"}},
        {"가AB123456나cd7654321\r\nAB123456", {"AB123456", "CD7654321"}},
        {"x\xC3\x9F"
         "ABCDEFGH",
         {"ABCDEFGH"}},  // ß ends a run rather than becoming SS
        {"12345678\n12345678 ab345678", {"12345678", "AB345678"}},
        {"", {}},
    };
    for (const auto& [text, tokens] : cases)
        EXPECT_EQ(extract_serials_from_text(text), tokens) << text;
}

TEST(SerialTokens, ListKeepsFirstOccurrenceAcrossTexts) {
    SerialList list;
    list.add_from_text("BBB22222 AAA11111");
    // Lower-case aaa11111 must match the earlier AAA11111, so only CCC33333 is new here.
    list.add_from_text("aaa11111 CCC33333 BBB22222");
    EXPECT_EQ(list.serials(), (std::vector<std::string>{"BBB22222", "AAA11111", "CCC33333"}));
}
