/*
 * Finds the three columns the import needs by comparing normalized headers with fixed lists of
 * aliases. Both ways of resolving end in the same search, which yields all three columns or
 * nothing.
 */
#include "excel_columns.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "jobs/value_rules.hpp"

namespace tavno {

namespace {

// Aliases are compared with normalized headers, so each must be lower-case and free of spaces,
// underscores and hyphens; "serial_no" here would never match.
constexpr std::array<std::string_view, 6> kSerialAliases{"시리얼번호", "시리얼",    "serial",
                                                         "serialno",   "serialno.", "serialnumber"};
constexpr std::array<std::string_view, 8> kColourAliases{
    "컬러미터", "칼라미터", "칼러미터", "컬러카운터", "c미터", "color", "colormeter", "cmeter"};
constexpr std::array<std::string_view, 8> kMonoAliases{
    "흑백미터", "흑백카운터", "b미터", "bmeter", "bwmeter", "mono", "monometer", "blackwhitemeter"};

// Without this test a zero or FALSE header would become the text "0" or "FALSE".
bool is_empty_by_value_rules(const CellValue& value) {
    if (const auto* whole = std::get_if<long long>(&value)) return *whole == 0;
    if (const auto* number = std::get_if<double>(&value)) return *number == 0.0;
    if (const auto* flag = std::get_if<bool>(&value)) return !*flag;
    return false;
}

// The outer loop runs over the columns, so position in the sheet decides, not the order of the
// aliases.
template <size_t N>
std::optional<size_t> leftmost(const std::vector<std::string>& headers,
                               const std::array<std::string_view, N>& aliases) {
    for (size_t column = 0; column < headers.size(); ++column)
        if (std::find(aliases.begin(), aliases.end(), headers[column]) != aliases.end())
            return column;
    return std::nullopt;
}

}  // namespace

std::string normalize_excel_header(const CellValue& value) {
    if (is_empty_by_value_rules(value)) return {};
    const std::string text = cell_to_text(value);
    std::string form;
    std::string_view rest(text);
    while (!rest.empty()) {
        // White space is tested first because one such character may take several bytes, which
        // must be dropped together.
        if (const size_t space = white_space_prefix_size(rest)) {
            rest.remove_prefix(space);
            continue;
        }
        const char c = rest.front();
        rest.remove_prefix(1);
        if (c == '_' || c == '-') continue;
        // Only ASCII letters change. The bytes of a Korean character all lie outside A to Z, so
        // copying byte by byte keeps it whole.
        form.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return form;
}

std::optional<ExcelColumns> resolve_excel_columns(const std::vector<CellValue>& header_row) {
    return resolve_excel_columns(header_row.size(),
                                 [&](std::size_t column) { return header_row[column]; });
}

std::optional<ExcelColumns> resolve_excel_columns(
    std::size_t width, const std::function<CellValue(std::size_t column)>& header_cell) {
    std::vector<std::string> headers;
    headers.reserve(width);
    // Each cell is dropped once its normalized form is kept, so one original is held at a time.
    for (std::size_t column = 0; column < width; ++column)
        headers.push_back(normalize_excel_header(header_cell(column)));
    const auto serial = leftmost(headers, kSerialAliases);
    const auto colour = leftmost(headers, kColourAliases);
    const auto mono = leftmost(headers, kMonoAliases);
    if (!serial || !colour || !mono) return std::nullopt;
    return ExcelColumns{*serial, *colour, *mono};
}

}  // namespace tavno
