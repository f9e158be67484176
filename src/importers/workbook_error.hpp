#pragma once

#include <stdexcept>

namespace tavno {

// A workbook that cannot be read as one; what() tells the user what is wrong with the file.
class WorkbookError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace tavno
