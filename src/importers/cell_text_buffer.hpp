#pragma once
// The text of one cell as it is parsed, held to the format's own limit on a cell's length.

#include <cstddef>
#include <string>
#include <string_view>

namespace tavno {

// Spreadsheet programs store at most 32,767 characters in a cell, counted in UTF-16 units.
inline constexpr std::size_t kMaxCellTextUnits = 32767;

// Throws WorkbookError as soon as the text passes the limit, so a crafted part cannot make one
// cell hold hundreds of megabytes.
class CellTextBuffer {
  public:
    void append(std::string_view utf8_piece);
    bool empty() const { return text_.empty(); }
    const std::string& text() const { return text_; }
    // The text so far; the buffer is empty again afterwards.
    std::string take();
    void clear();

  private:
    std::string text_;
    std::size_t units_ = 0;
};

}  // namespace tavno
