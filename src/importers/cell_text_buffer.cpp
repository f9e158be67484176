#include "cell_text_buffer.hpp"

#include "importers/workbook_error.hpp"

namespace tavno {

void CellTextBuffer::append(std::string_view utf8_piece) {
    for (const char c : utf8_piece) {
        const auto byte = static_cast<unsigned char>(c);
        // A lead byte starts a character; one of four bytes lies outside the Basic
        // Multilingual Plane and takes two UTF-16 units.
        if ((byte & 0xC0) != 0x80) ++units_;
        if (byte >= 0xF0) ++units_;
    }
    if (units_ > kMaxCellTextUnits)
        throw WorkbookError("셀 하나의 텍스트가 엑셀의 한도인 32,767자를 넘습니다.");
    text_.append(utf8_piece);
}

std::string CellTextBuffer::take() {
    std::string text = std::move(text_);
    clear();
    return text;
}

void CellTextBuffer::clear() {
    text_.clear();
    units_ = 0;
}

}  // namespace tavno
