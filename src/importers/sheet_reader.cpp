/*
 * Turns the XML events of the active sheet into rows of typed cells for a callback. The shared
 * strings and the date kind of each style are loaded first, because cells refer to both by index.
 * The handler then places a cell at its opening tag, collects its text, and converts it at its
 * closing tag. One row object is cleared and refilled for the whole sheet, and it goes to the
 * callback when its row element closes.
 */
#include "sheet_reader.hpp"

#include <algorithm>
#include <charconv>

#include "importers/cell_text_buffer.hpp"
#include "importers/number_formats.hpp"
#include "importers/rich_text.hpp"
#include "importers/shared_strings.hpp"
#include "importers/workbook_error.hpp"
#include "importers/workbook_parts.hpp"
#include "importers/xml_part_parser.hpp"
#include "importers/zip_package.hpp"

namespace tavno {

namespace {

template <typename Number>
bool parse_whole(std::string_view text, Number& value) {
    // The whole text must be a number: "12a" fails although from_chars has already stored 12, so
    // value means nothing after a false return.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

enum class CellType { number, shared, inline_string, boolean, other };

CellType cell_type_of(const char* type) {
    // A cell without a t attribute is a number by the format's default.
    if (!type) return CellType::number;
    const std::string_view name(type);
    if (name == "n") return CellType::number;
    if (name == "s") return CellType::shared;
    if (name == "inlineStr") return CellType::inline_string;
    if (name == "b") return CellType::boolean;
    return CellType::other;
}

class SheetHandler : public XmlPartHandler {
  public:
    SheetHandler(const SharedStrings& shared_strings, const std::vector<DateKind>& style_date_kinds,
                 bool date1904, const SheetRowHandler& on_row)
        : shared_strings_(shared_strings),
          style_date_kinds_(style_date_kinds),
          date1904_(date1904),
          on_row_(on_row),
          row_(shared_strings) {}

    void on_start(std::string_view name, const char** attributes) override {
        // Everything outside sheetData is skipped, so elements of the same names elsewhere in the
        // part cannot open rows or cells.
        if (name == "sheetData") {
            in_sheet_data_ = true;
        } else if (!in_sheet_data_) {
            return;
        } else if (name == "row") {
            start_row(find_attribute(attributes, "r"));
        } else if (name == "c") {
            start_cell(attributes);
        } else if (name == "v") {
            in_value_ = true;
        } else if (name == "is") {
            // The is tags only switch collecting on and off; the elements between them go to the
            // RichText, which drops phonetic text.
            in_inline_string_ = true;
        } else if (in_inline_string_) {
            inline_string_.start(name);
        }
    }

    void on_end(std::string_view name) override {
        if (!in_sheet_data_) return;
        if (name == "v") {
            in_value_ = false;
        } else if (name == "is") {
            in_inline_string_ = false;
        } else if (in_inline_string_) {
            inline_string_.end(name);
        } else if (name == "c") {
            end_cell();
        } else if (name == "row") {
            row_.finish();
            on_row_(row_);
        } else if (name == "sheetData") {
            in_sheet_data_ = false;
        }
    }

    void on_text(std::string_view text) override {
        // Appended rather than assigned, so a value that arrives in several pieces stays whole.
        if (in_value_) value_.append(text);
        if (in_inline_string_) inline_string_.text(text);
    }

  private:
    void start_row(const char* reference) {
        // A row without a number follows the one before it.
        long number = last_row_ + 1;
        if (reference && (!parse_whole(reference, number) || number < 1))
            throw WorkbookError(std::string("시트의 행 번호가 잘못되었습니다: ") + reference);
        // Rows that went back would be walked again and again; producers never write them.
        if (number <= last_row_)
            throw WorkbookError(
                "시트의 행 번호가 앞 행보다 크지 않습니다: " + std::to_string(number) + " (앞 행 " +
                std::to_string(last_row_) + ")");
        // Checked before the gap is filled, which bounds the number of empty rows a single large
        // row number can cause.
        if (number > kMaxSheetRows)
            throw WorkbookError("시트의 행 번호가 엑셀의 마지막 행(1,048,576)을 넘습니다: " +
                                std::to_string(number));
        // Cleared first because the gap rows are handed out as this same empty row: with last row
        // 2 and r="5", the callback gets rows 3 and 4 here, and row 5 at its closing tag.
        row_.clear();
        for (long gap = last_row_ + 1; gap < number; ++gap) on_row_(row_);
        last_row_ = number;
        next_column_ = 0;
    }

    void start_cell(const char** attributes) {
        if (++cells_ > kMaxSheetCells)
            throw WorkbookError(
                "시트의 셀이 1,000,000개를 넘습니다. 시리얼과 미터 열만 남긴 시트로 "
                "저장한 뒤 다시 불러오세요.");
        const char* reference = nullptr;
        const char* type = nullptr;
        const char* style = nullptr;
        // One pass over the attributes: a sheet has millions of cells.
        for (const char** attribute = attributes; attribute[0]; attribute += 2) {
            const std::string_view name = local_name_of(attribute[0]);
            if (name == "r") reference = attribute[1];
            if (name == "t") type = attribute[1];
            if (name == "s") style = attribute[1];
        }
        // A cell without column letters in its reference, or without a reference, takes the place
        // after the previous cell.
        column_ = next_column_;
        if (reference) {
            std::size_t letters = 0;
            // Letters count in base 26 from A = 1: "AB7" gives 1 * 26 + 2 = 28, so column_ is 27;
            // the row digits are not read. Capping at one past the limit keeps a long run of
            // letters from overflowing while still failing the check below.
            for (const char* c = reference; *c >= 'A' && *c <= 'Z'; ++c)
                letters = std::min(letters * 26 + std::size_t(*c - 'A' + 1), kMaxSheetColumns + 1);
            if (letters > kMaxSheetColumns)
                throw WorkbookError(std::string("시트의 셀 주소가 잘못되었습니다: ") + reference);
            if (letters > 0) column_ = letters - 1;
        }
        if (column_ >= kMaxSheetColumns)
            throw WorkbookError("시트의 한 행에 셀이 16,384개를 넘습니다.");
        type_ = cell_type_of(type);
        long style_index = 0;
        // A missing, malformed or out-of-range style leaves the cell a plain number instead of
        // refusing the sheet.
        date_kind_ = style && parse_whole(std::string_view(style), style_index) &&
                             style_index >= 0 &&
                             static_cast<size_t>(style_index) < style_date_kinds_.size()
                         ? style_date_kinds_[static_cast<size_t>(style_index)]
                         : DateKind::none;
        // Text left from the previous cell must go: a shared string's index is read but not taken
        // out of the buffer.
        value_.clear();
        inline_string_.clear();
    }

    void end_cell() {
        // Advanced even for a cell that stores nothing, so that a following cell without a
        // reference does not slide left.
        next_column_ = column_ + 1;
        // A shared cell with no index falls through to cell_value() and counts as empty.
        if (type_ == CellType::shared && !value_.empty()) {
            size_t index = 0;
            if (!parse_whole(value_.text(), index) || index >= shared_strings_.size())
                throw WorkbookError("시트가 없는 공유 문자열을 가리킵니다: " + value_.text());
            row_.add_shared(column_, index);
            return;
        }
        CellValue value = cell_value();
        // Cells without a value are not added to the row.
        if (!std::holds_alternative<std::monostate>(value)) row_.add(column_, std::move(value));
    }

    CellValue cell_value() {
        // Tested before the empty check, because an inline string has its text in is and leaves
        // value_ empty.
        if (type_ == CellType::inline_string) return inline_string_.take();
        // A formula without a stored result has no <v> or, from openpyxl, an empty one.
        if (value_.empty()) return {};
        if (type_ == CellType::boolean) return value_.text() == "1" || value_.text() == "true";
        if (type_ == CellType::number) return number_value();
        return value_.take();  // str (formula text), e (error such as #N/A), d (ISO date)
    }

    CellValue number_value() {
        // Read by from_chars, never by the C library: the window changes the C locale.
        long long whole = 0;
        // Whole numbers are tried first to keep them exact: "12" stays an integer, while "12.5",
        // "1e3" or a number too large for long long fails here and is read as a double.
        if (parse_whole(value_.text(), whole)) {
            if (auto date = date_time_from_day_number(double(whole), date1904_, date_kind_))
                return *date;
            return whole;
        }
        double number = 0;
        // A numeric cell whose text is not a number keeps that text.
        if (!parse_whole(value_.text(), number)) return value_.take();
        if (auto date = date_time_from_day_number(number, date1904_, date_kind_)) return *date;
        return number;
    }

    // The references and the callback must outlive the handler; read_active_sheet_rows holds them
    // until parsing ends.
    const SharedStrings& shared_strings_;
    const std::vector<DateKind>& style_date_kinds_;
    const bool date1904_;
    const SheetRowHandler& on_row_;

    bool in_sheet_data_ = false;
    // Zero before the first row, so an unnumbered first row becomes row 1.
    long last_row_ = 0;
    SheetRow row_;
    size_t next_column_ = 0;

    size_t column_ = 0;
    size_t cells_ = 0;
    CellType type_ = CellType::number;
    DateKind date_kind_ = DateKind::none;
    bool in_value_ = false;
    CellTextBuffer value_;
    bool in_inline_string_ = false;
    RichText inline_string_;
};

}  // namespace

void read_active_sheet_rows(const std::string& path, const SheetRowHandler& on_row,
                            std::uint64_t max_part_bytes) {
    const ZipPackage package(path, max_part_bytes);
    const WorkbookParts parts = locate_workbook_parts(package);
    const SharedStrings shared_strings = SharedStrings::read(package, parts.shared_strings);
    const std::vector<DateKind> date_kinds = read_style_date_kinds(package, parts.styles);
    SheetHandler sheet(shared_strings, date_kinds, parts.date1904, on_row);
    parse_xml_part(package, parts.active_sheet, sheet);
}

}  // namespace tavno
