#pragma once
// The text of a shared or inline string: its text runs, without the phonetic guides (furigana,
// rPh) that East Asian spreadsheet programs store beside them.

#include <string>
#include <string_view>

#include "importers/cell_text_buffer.hpp"

namespace tavno {

class RichText {
  public:
    void start(std::string_view element);
    void end(std::string_view element);
    void text(std::string_view piece);
    // The text so far; empty again afterwards.
    std::string take() { return text_.take(); }
    void clear() { text_.clear(); }

  private:
    int phonetic_depth_ = 0;
    bool collecting_ = false;
    CellTextBuffer text_;
};

}  // namespace tavno
