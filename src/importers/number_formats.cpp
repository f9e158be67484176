/*
 * Decides which cell formats show dates or times, and converts day numbers into calendar values.
 * The styles part is parsed into format codes by id and a list of cell formats, which are then
 * joined into one DateKind per cell format. That kind is what the day-number conversion takes to
 * choose between date, time or both.
 */
#include "number_formats.hpp"

#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <unordered_map>

#include "importers/workbook_error.hpp"
#include "importers/xml_part_parser.hpp"
#include "importers/zip_package.hpp"

namespace tavno {

namespace {

// So "mm" alone is a date, "h:mm" a time, and "yyyy-mm-dd hh:mm" both.
DateKind kind_from_letters(bool date_letter, bool month_or_minute, bool time_letter) {
    // m is the month unless an hour or a second gives it the meaning of minutes.
    const bool has_date = date_letter || (month_or_minute && !time_letter);
    if (has_date && time_letter) return DateKind::date_time;
    if (has_date) return DateKind::date;
    if (time_letter) return DateKind::time;
    return DateKind::none;
}

// The prefix must be given in lower case, and the position must not lie past the end of the text,
// or the subtraction would wrap around.
bool starts_with_ignoring_case(std::string_view text, size_t at, std::string_view prefix) {
    if (text.size() - at < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[at + i])) != prefix[i]) return false;
    return true;
}

// Formats without a format code in the file. 27-36 and 50-58 are the Korean (and other East
// Asian) built-ins that Korean Excel writes by number alone.
DateKind built_in_date_kind(int id) {
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) ||
        (id >= 50 && id <= 58))
        return DateKind::date;
    if ((id >= 18 && id <= 21) || (id >= 32 && id <= 33) || (id >= 45 && id <= 47))
        return DateKind::time;
    if (id == 22) return DateKind::date_time;
    return DateKind::none;
}

// The whole text must be a number: "14" gives 14, while null, "" and "14x" give nothing.
std::optional<int> parse_int(const char* text) {
    if (!text) return std::nullopt;
    const std::string_view view(text);
    int value = 0;
    auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    if (error != std::errc() || end != view.data() + view.size()) return std::nullopt;
    return value;
}

// Spreadsheet programs allow about 64,000 cell formats; more is a crafted file.
constexpr size_t kMaxFormats = 65536;

// Called before an entry is added. Counts grow by one, so testing for equality is enough: the
// 65,536th entry is still accepted and the next one throws.
void check_format_count(size_t count) {
    if (count == kMaxFormats) throw WorkbookError("통합문서의 셀 서식이 65,536개를 넘습니다.");
}

class StylesHandler : public XmlPartHandler {
  public:
    void on_start(std::string_view name, const char** attributes) override {
        if (name == "numFmt") {
            const auto id = parse_int(find_attribute(attributes, "numFmtId"));
            const char* code = find_attribute(attributes, "formatCode");
            if (!id || !code) return;
            // An id that is already known replaces its entry and does not grow the map, so it
            // skips the check.
            if (!custom_formats.contains(*id)) check_format_count(custom_formats.size());
            custom_formats[*id] = date_kind_of_format(code);
        } else if (name == "cellXfs") {
            // The styles part also holds xf elements in cellStyleXfs. Cells refer to those in
            // cellXfs by position, so the others must not be counted.
            in_cell_formats_ = true;
        } else if (name == "xf" && in_cell_formats_) {
            check_format_count(cell_format_ids.size());
            // An entry is added even when the id is missing or unreadable, as skipping it would
            // shift the position of each later format. Id 0 is the general format.
            cell_format_ids.push_back(
                parse_int(find_attribute(attributes, "numFmtId")).value_or(0));
        }
    }
    void on_end(std::string_view name) override {
        if (name == "cellXfs") in_cell_formats_ = false;
    }
    void on_text(std::string_view) override {}

    std::unordered_map<int, DateKind> custom_formats;
    std::vector<int> cell_format_ids;

  private:
    bool in_cell_formats_ = false;
};

}  // namespace

// Collects the letters that carry a date or time meaning and steps over literal text, padding and
// bracketed parts.
DateKind date_kind_of_format(std::string_view code) {
    bool date_letter = false, month_or_minute = false, time_letter = false;
    for (size_t i = 0; i < code.size(); ++i) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(code[i])));
        // Only the first section of the code is examined; the others follow after semicolons.
        if (c == ';') break;
        if (c == '"') {
            // Jumps to the closing quote, so the letters in 0"days" do not count.
            i = code.find('"', i + 1);
            if (i == std::string_view::npos) break;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i;  // the next character is shown literally or used as padding
        } else if (c == '[') {
            const size_t close = code.find(']', i);
            if (close == std::string_view::npos) break;
            // [h], [mm] and [ss] are elapsed time; anything else in brackets is colour or locale.
            const std::string_view inner = code.substr(i + 1, close - i - 1);
            // [h] counts as time, while [Red] is passed over although it contains a d.
            if (!inner.empty() && inner.find_first_not_of("hHmMsS") == std::string_view::npos)
                time_letter = true;
            i = close;
        } else if (starts_with_ignoring_case(code, i, "am/pm")) {
            // Four steps plus the loop's own cover the five characters; otherwise the m in them
            // would count as a month.
            i += 4;
        } else if (starts_with_ignoring_case(code, i, "a/p")) {
            i += 2;
        } else if (c == 'y' || c == 'd') {
            date_letter = true;
        } else if (c == 'm') {
            month_or_minute = true;
        } else if (c == 'h' || c == 's') {
            time_letter = true;
        }
    }
    return kind_from_letters(date_letter, month_or_minute, time_letter);
}

// The result is indexed by a cell's style number. It is empty when the workbook has no styles
// part.
std::vector<DateKind> read_style_date_kinds(const ZipPackage& package, const std::string& part) {
    if (part.empty() || !package.contains(part)) return {};
    StylesHandler styles;
    parse_xml_part(package, part, styles);
    std::vector<DateKind> kinds;
    kinds.reserve(styles.cell_format_ids.size());
    for (int id : styles.cell_format_ids) {
        // A format code in the file takes precedence over the built-in meaning of the same id.
        auto custom = styles.custom_formats.find(id);
        kinds.push_back(custom != styles.custom_formats.end() ? custom->second
                                                              : built_in_date_kind(id));
    }
    return kinds;
}

// For example, 45356.5 in the 1900 system with kind date_time gives 2024-03-05 12:00:00.
std::optional<CellDateTime> date_time_from_day_number(double days, bool date1904, DateKind kind) {
    using namespace std::chrono;
    // The upper bound keeps the integer arithmetic below far from overflow; the exact end, the
    // year 9999, is tested once the date is known.
    if (kind == DateKind::none || !std::isfinite(days) || days < 0 || days > 3.0e6)
        return std::nullopt;
    // Rounding to seconds before splitting lets the carry reach the day: 1.999999 becomes 172,800
    // seconds, which is day 2 at 00:00:00, not 23:59:60 on day 1.
    const long long total_seconds = std::llround(days * 86400.0);
    const long long whole_days = total_seconds / 86400;
    const long long seconds = total_seconds % 86400;
    // The 1900 system counts a 29 February 1900 that never was, so from day 61 on the epoch
    // moves back one day.
    sys_days epoch = date1904          ? sys_days(1904y / January / 1)
                     : whole_days < 61 ? sys_days(1899y / December / 31)
                                       : sys_days(1899y / December / 30);
    // In the 1900 system day 1 is 1900-01-01 and day 59 is 1900-02-28; days 60 and 61 both give
    // 1900-03-01.
    const year_month_day date(epoch + std::chrono::days(whole_days));
    if (int(date.year()) > 9999) return std::nullopt;
    // Both parts are filled in whatever the kind; the last two flags tell which of them
    // cell_to_text prints.
    return CellDateTime{int(date.year()),          int(unsigned(date.month())),
                        int(unsigned(date.day())), int(seconds / 3600),
                        int(seconds / 60 % 60),    int(seconds % 60),
                        kind != DateKind::time,    kind != DateKind::date};
}

}  // namespace tavno
