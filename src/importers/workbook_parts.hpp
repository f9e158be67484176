#pragma once
// Where a workbook keeps the parts that reading its active sheet needs, found through the
// package's relationships rather than by the names one producer happens to use.

#include <string>

namespace tavno {

class ZipPackage;

struct WorkbookParts {
    std::string active_sheet;
    std::string shared_strings;  // empty when the workbook has none
    std::string styles;          // empty when the workbook has none
    bool date1904 = false;       // day numbers count from 1904 (old Mac workbooks)
};

// Throws WorkbookError when the package holds no workbook, no sheets, or an active sheet that
// the relationships do not name or the package does not hold.
WorkbookParts locate_workbook_parts(const ZipPackage& package);

// A relationship target as a part name: absolute targets start at the package root, relative
// ones at the folder of the part that names them.
std::string resolve_part_name(const std::string& source_part, const std::string& target);

}  // namespace tavno
