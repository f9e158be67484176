#pragma once
// The shared-string table of a workbook, kept as one block of text with an end offset per
// string: a cell that names a string costs nothing until its text is asked for, and a table of
// millions of entries costs one offset each rather than one string object each.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tavno {

class ZipPackage;

// A distinct text for every row of the largest sheet the format allows, ten times the rows an
// import may bring in; a table of millions of empty entries is refused after a few megabytes.
inline constexpr std::size_t kMaxSharedStrings = 1'048'576;

class SharedStrings {
  public:
    // An empty part name gives an empty table. Throws WorkbookError for a damaged part, a
    // string longer than a cell may hold, or more strings than kMaxSharedStrings.
    static SharedStrings read(const ZipPackage& package, const std::string& part);

    std::size_t size() const { return ends_.size(); }
    // index < size()
    std::string_view at(std::size_t index) const;

    void add(std::string_view text);

  private:
    std::string text_;
    std::vector<std::size_t> ends_;
};

}  // namespace tavno
