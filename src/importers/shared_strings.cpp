/*
 * Fills the table by streaming one part: the handler gathers each si element in a RichText, and
 * its closing tag appends the text to the block and records where it ends. Entries keep the file's
 * order, because cells name a string by its position.
 */
#include "shared_strings.hpp"

#include "importers/rich_text.hpp"
#include "importers/workbook_error.hpp"
#include "importers/xml_part_parser.hpp"
#include "importers/zip_package.hpp"

namespace tavno {

namespace {

class SharedStringsHandler : public XmlPartHandler {
  public:
    explicit SharedStringsHandler(SharedStrings& strings) : strings_(strings) {}

    void on_start(std::string_view name, const char**) override {
        if (name == "si") in_item_ = true;
        if (in_item_) item_.start(name);
    }
    void on_end(std::string_view name) override {
        if (!in_item_) return;
        item_.end(name);
        if (name == "si") {
            if (strings_.size() == kMaxSharedStrings)
                throw WorkbookError(
                    "공유 문자열이 1,048,576개를 넘습니다. 손상되었거나 "
                    "악의적으로 만든 파일일 수 있습니다.");
            // Added even when empty, since skipping an entry would shift the index of every later
            // one.
            strings_.add(item_.take());
            in_item_ = false;
        }
    }
    void on_text(std::string_view text) override {
        if (in_item_) item_.text(text);
    }

  private:
    SharedStrings& strings_;
    bool in_item_ = false;
    RichText item_;
};

}  // namespace

SharedStrings SharedStrings::read(const ZipPackage& package, const std::string& part) {
    SharedStrings strings;
    if (part.empty() || !package.contains(part)) return strings;
    SharedStringsHandler handler(strings);
    parse_xml_part(package, part, handler);
    return strings;
}

std::string_view SharedStrings::at(std::size_t index) const {
    // A string begins where the one before it ends: after adding "ab", "" and "c" the ends are 2,
    // 2, 3, so at(1) is empty and at(2) is "c".
    const std::size_t begin = index == 0 ? 0 : ends_[index - 1];
    return std::string_view(text_).substr(begin, ends_[index] - begin);
}

void SharedStrings::add(std::string_view text) {
    text_.append(text);
    ends_.push_back(text_.size());
}

}  // namespace tavno
