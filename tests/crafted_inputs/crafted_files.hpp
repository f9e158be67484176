#pragma once
// Files that no program of ours or any spreadsheet program writes, built byte by byte for the
// tests: workbooks part by part, and files that are not what their name says.

#include <cstddef>
#include <map>
#include <string>

namespace tavno::crafted {

// The parts of an ordinary one-sheet workbook whose <sheetData> holds sheet_data; when
// shared_items is not empty, a shared-string part holds it inside <sst>.
std::map<std::string, std::string> workbook_parts(const std::string& sheet_data,
                                                  const std::string& shared_items = "");
// Writes the parts as a zip package, deflated.
void write_package(const std::string& path, const std::map<std::string, std::string>& parts);

void write_bytes(const std::string& path, const std::string& bytes);
// A file of this length that takes almost no room on disk.
void write_sparse(const std::string& path, std::size_t size);
void make_named_pipe(const std::string& path);

// text repeated count times.
std::string repeated(const std::string& text, std::size_t count);

}  // namespace tavno::crafted
