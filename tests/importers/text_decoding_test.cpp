#include "importers/text_decoding.hpp"

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "fixtures.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

using namespace tavno;

namespace {

bool running_under_wine() {
#ifdef _WIN32
    return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
#else
    return false;
#endif
}

std::string bytes_of(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

}  // namespace

// Linux decodes with ICU and Windows with its own converter; both must read these alike.
TEST(TextDecoding, ReadsUtf8FirstThenTheWindowsKoreanCodePage) {
    struct Case {
        const char* what;
        std::string bytes;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {"no bytes are empty text", "", ""},
        {"valid UTF-8 is kept, though these bytes are valid code page 949 too", "각ABCDEFGH1\n",
         "각ABCDEFGH1\n"},
        {"Hangul such as 똠 that only Windows' table holds", bytes_of(fixture("serials_cp949.txt")),
         "고객: 똠방각하 사무실\r\n시리얼 ab12345678 / 똠AB12345\r\n두 번째 KR-CD34567890 "
         "장비\r\n"},
        {"FE 41, a pair the table does not hold",
         "\xFF\xFE"
         "A",
         std::nullopt},
        {"a UTF-8 surrogate, which is no 949 pair either", "\xED\xA0\x80", std::nullopt},
        {"a 949 lead byte cut off at the end", "AB\xB0", std::nullopt},
    };
    for (const auto& [what, bytes, text] : cases)
        EXPECT_EQ(decode_utf8_or_cp949(bytes), text) << what;
}

// Windows' table gives the two bytes that are neither ASCII nor a lead byte, 0x80 and 0xFF,
// characters of their own (U+0080 and U+F8F7), and ICU's copy of it does the same.
TEST(TextDecoding, SingleBytesWithoutACharacterStillDecode) {
    if (running_under_wine())
        GTEST_SKIP() << "Wine's code page 949 table has no 0x80 or 0xFF and refuses them";
    EXPECT_EQ(decode_utf8_or_cp949("\x80\xFF"), "\u0080\uF8F7");
}
