/*
 * Collects the characters of t elements opened while no rPh is open; start and end must arrive in
 * matching pairs.
 */
#include "rich_text.hpp"

namespace tavno {

void RichText::start(std::string_view element) {
    if (element == "rPh") ++phonetic_depth_;
    if (element == "t") collecting_ = phonetic_depth_ == 0;
}

void RichText::end(std::string_view element) {
    if (element == "rPh") --phonetic_depth_;
    if (element == "t") collecting_ = false;
}

void RichText::text(std::string_view piece) {
    if (collecting_) text_.append(piece);
}

}  // namespace tavno
