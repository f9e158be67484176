// The importers' side of ./benchmark: writes a meter sheet of ROWS rows and a serial text of at
// least MIB MiB that names each of its 20,000 serials (in UTF-8 and in code page 949), and reads
// them as the window's commands do, one way per process so that tavno_bench can time each one
// and take its peak memory. Exits non-zero when a read finds other than what was written.
//
//   tavno_importers_bench generate FOLDER ROWS MIB
//   tavno_importers_bench sheet-rows SHEET ROWS      every row of the active sheet
//   tavno_importers_bench sheet-command SHEET ROWS   the whole load command (job records)
//   tavno_importers_bench text-command TEXT          the serials of a text file

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unicode/ucnv.h>
#include <xlsxwriter.h>
#include <nlohmann/json.hpp>

#include "importers/excel_import.hpp"
#include "importers/serial_text_import.hpp"
#include "importers/sheet_reader.hpp"

namespace fs = std::filesystem;

namespace {

constexpr int kDistinctTextSerials = 20000;

std::string serial_of(int i) {
    char serial[16];
    std::snprintf(serial, sizeof serial, "TAV%08d", i);
    return serial;
}

void write_meter_sheet(const fs::path& path, int rows) {
    lxw_workbook* workbook = workbook_new(path.c_str());
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "MeterData");
    worksheet_write_string(sheet, 0, 0, "시리얼", nullptr);
    worksheet_write_string(sheet, 0, 1, "칼러미터", nullptr);
    worksheet_write_string(sheet, 0, 2, "흑백미터", nullptr);
    for (int row = 1; row <= rows; ++row) {
        worksheet_write_string(sheet, row, 0, serial_of(row).c_str(), nullptr);
        worksheet_write_number(sheet, row, 1, 10000 + row % 9000, nullptr);
        worksheet_write_number(sheet, row, 2, 8000.5 + row % 7000, nullptr);
    }
    workbook_close(workbook);
}

void write_serial_texts(const fs::path& utf8_path, const fs::path& cp949_path, size_t bytes) {
    std::string text;
    text.reserve(bytes + 200);
    for (int line = 0; text.size() < bytes || line < kDistinctTextSerials; ++line)
        text += "2024-03-05 방문 서초지점 고객 확인 / 장비 " +
                serial_of(line % kDistinctTextSerials) + " 점검 완료, 메모: toner low 똠\n";
    std::ofstream(utf8_path, std::ios::binary) << text;

    std::string cp949(text.size(), '\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucnv_convert("windows-949", "UTF-8", cp949.data(), int32_t(cp949.size()),
                                        text.data(), int32_t(text.size()), &status);
    cp949.resize(size_t(length));
    std::ofstream(cp949_path, std::ios::binary) << cp949;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const std::string mode = args.empty() ? "" : args[0];
    if (mode == "generate" && args.size() == 4) {
        write_meter_sheet(fs::path(args[1]) / "meters.xlsx", std::stoi(args[2]));
        write_serial_texts(fs::path(args[1]) / "serials_utf8.txt",
                           fs::path(args[1]) / "serials_cp949.txt", std::stoul(args[3]) << 20);
        return 0;
    }
    if (mode == "sheet-rows" && args.size() == 3) {
        size_t rows = 0;
        tavno::read_active_sheet_rows(args[1], [&](const auto&) { ++rows; });
        return rows == std::stoul(args[2]) + 1 ? 0 : 1;
    }
    if (mode == "sheet-command" && args.size() == 3)
        return tavno::jobs_from_excel_file(args[1], {}, "").loaded_rows == std::stoul(args[2]) ? 0
                                                                                               : 1;
    if (mode == "text-command" && args.size() == 2)
        return tavno::jobs_from_serial_text_files({args[1]}, {}, "").serial_count ==
                       kDistinctTextSerials
                   ? 0
                   : 1;
    std::fprintf(stderr,
                 "usage: %s generate FOLDER ROWS MIB | sheet-rows SHEET ROWS | "
                 "sheet-command SHEET ROWS | text-command TEXT\n",
                 argv[0]);
    return 2;
}
