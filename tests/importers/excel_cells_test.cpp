/*
 * Checks the steps beneath the spreadsheet import: turning a cell value into text, matching
 * heading cells to the serial and meter columns, and telling from a number format whether a stored
 * number is a date. The day-number tests pass their result through cell_to_text, so they also rely
 * on the text form checked first.
 */
#include <gtest/gtest.h>

#include "importers/cell_value.hpp"
#include "importers/excel_columns.hpp"
#include "importers/number_formats.hpp"

using namespace tavno;

TEST(CellText, NumbersTextsFlagsAndDates) {
    // The last two flags of CellDateTime pick the printed parts: date only, time only, or both
    // with a space between.
    const std::pair<CellValue, const char*> cases[] = {
        {std::monostate{}, ""},
        {12045.0, "12045"},
        {12045.5, "12045.5"},
        {0LL, "0"},
        {0.0, "0"},
        {-3.0, "-3"},
        {0.1, "0.1"},
        {1e20, "1e+20"},
        {std::string("  TV 0001\t"), "TV 0001"},
        {true, "TRUE"},
        {CellDateTime{2024, 3, 5, 13, 45, 30, true, false}, "2024-03-05"},
        {CellDateTime{2024, 3, 5, 13, 45, 30, false, true}, "13:45:30"},
        {CellDateTime{2024, 3, 5, 13, 45, 30, true, true}, "2024-03-05 13:45:30"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(cell_to_text(value), text);
}

TEST(ExcelHeaders, ComparisonFormAndAliases) {
    // Spaces, hyphens, underscores and the wide space U+3000 drop out and letters turn lower case,
    // but the dot stays. 0 and false give an empty form, while 7 gives "7".
    const std::pair<CellValue, const char*> forms[] = {
        {std::string(" Serial No. "), "serialno."},
        {std::string("C_Meter"), "cmeter"},
        {std::string("흑백 미터"), "흑백미터"},
        {std::string("Black - White\u3000Meter"), "blackwhitemeter"},
        {0LL, ""},
        {false, ""},
        {7LL, "7"},
    };
    for (const auto& [value, form] : forms) EXPECT_EQ(normalize_excel_header(value), form);

    using Row = std::vector<CellValue>;
    const auto columns =
        resolve_excel_columns(Row{std::monostate{}, std::string("시리얼"), std::string("MONO"),
                                  std::string("Color"), std::string("serial_number")});
    // Stops here on an empty result, since the next lines dereference it.
    ASSERT_TRUE(columns);
    EXPECT_EQ(columns->serial_no, 1u) << "the leftmost of two serial columns";
    EXPECT_EQ(columns->c_meter, 3u);
    EXPECT_EQ(columns->b_meter, 2u);
    EXPECT_FALSE(resolve_excel_columns(Row{std::string("Serial"), std::string("Color")}));
    EXPECT_FALSE(resolve_excel_columns(Row{}));
}

TEST(NumberFormats, DateLettersOutsideQuotesAndBrackets) {
    // An m alone means month, but beside h or s it means minutes. The first section decides, so
    // the yyyy after the semicolon still gives none.
    const std::pair<const char*, DateKind> formats[] = {
        {"yyyy-mm-dd", DateKind::date},
        {"yyyy\"년\" m\"월\" d\"일\"", DateKind::date},
        {"mmm", DateKind::date},
        {"h:mm", DateKind::time},
        {"mm:ss", DateKind::time},
        {"[h]:mm:ss", DateKind::time},
        {"[$-412]AM/PM h:mm", DateKind::time},
        {"m/d/yy h:mm", DateKind::date_time},
        {"General", DateKind::none},
        {"0.00E+00", DateKind::none},
        {"[Red]#,##0;[Blue]yyyy", DateKind::none},
        {"\"day \"0", DateKind::none},
        {"#,##0\\d", DateKind::none},
    };
    for (const auto& [code, kind] : formats) EXPECT_EQ(date_kind_of_format(code), kind) << code;
}

TEST(NumberFormats, DayNumbersOfBothDateSystems) {
    const auto date = [](double days, bool date1904, DateKind kind) {
        const auto value = date_time_from_day_number(days, date1904, kind);
        return value ? cell_to_text(*value) : std::string("none");
    };
    EXPECT_EQ(date(45356, false, DateKind::date), "2024-03-05");
    EXPECT_EQ(date(1, false, DateKind::date), "1900-01-01");
    // Day 59 is 28 February and day 61 is 1 March, because the 1900 system counts a 29 February
    // 1900 that never existed as day 60.
    EXPECT_EQ(date(59, false, DateKind::date), "1900-02-28");
    EXPECT_EQ(date(61, false, DateKind::date), "1900-03-01");
    EXPECT_EQ(date(0, true, DateKind::date), "1904-01-01");
    // 0.57326388889 of 86400 seconds is 49530, which is 13:45:30.
    EXPECT_EQ(date(45356.57326388889, false, DateKind::date_time), "2024-03-05 13:45:30");
    EXPECT_EQ(date(0.99999999, false, DateKind::time), "00:00:00") << "rounds to the next day";
    EXPECT_EQ(date(-1, false, DateKind::date), "none");
    EXPECT_EQ(date(2958466, false, DateKind::date), "none") << "past 9999-12-31";
    EXPECT_EQ(date(45356, false, DateKind::none), "none");
}
