#pragma once
// The sample workbook users start a meter sheet from.

#include <string>

namespace tavno {

// Writes the sheet "MeterData": the header 시리얼 / 칼러미터 / 흑백미터 and three example rows,
// every cell text, meters included. Throws Refusal ("엑셀 샘플 저장 실패") when the file
// cannot be written.
void write_excel_sample(const std::string& path);
std::string excel_sample_log_line(const std::string& path);

}  // namespace tavno
