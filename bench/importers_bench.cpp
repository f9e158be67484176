// The importers' side of ./benchmark: writes a 100,000-row meter sheet and a 50 MB serial text (in
// UTF-8 and in code page 949), and reads them as the window's commands do, one way per process
// so that tavno_bench can time each one and take its peak memory. Exits non-zero when a read
// finds other than what was written.
//
//   tavno_importers_bench generate FOLDER
//   tavno_importers_bench sheet-rows SHEET       every row of the active sheet
//   tavno_importers_bench sheet-command SHEET    the whole load command (job records)
//   tavno_importers_bench text-command TEXT      the serials of a text file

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

constexpr int kSheetRows = 100000;
constexpr size_t kTextBytes = size_t{50} << 20;
constexpr int kDistinctTextSerials = 20000;

std::string serial_of(int i) {
    char serial[16];
    std::snprintf(serial, sizeof serial, "TAV%08d", i);
    return serial;
}

void write_meter_sheet(const fs::path& path) {
    lxw_workbook* workbook = workbook_new(path.c_str());
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "MeterData");
    worksheet_write_string(sheet, 0, 0, "시리얼", nullptr);
    worksheet_write_string(sheet, 0, 1, "칼러미터", nullptr);
    worksheet_write_string(sheet, 0, 2, "흑백미터", nullptr);
    for (int row = 1; row <= kSheetRows; ++row) {
        worksheet_write_string(sheet, row, 0, serial_of(row).c_str(), nullptr);
        worksheet_write_number(sheet, row, 1, 10000 + row % 9000, nullptr);
        worksheet_write_number(sheet, row, 2, 8000.5 + row % 7000, nullptr);
    }
    workbook_close(workbook);
}

void write_serial_texts(const fs::path& utf8_path, const fs::path& cp949_path) {
    std::string text;
    text.reserve(kTextBytes + 200);
    for (int line = 0; text.size() < kTextBytes; ++line)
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

int run_one(const std::string& mode, const std::string& path) {
    if (mode == "generate") {
        write_meter_sheet(fs::path(path) / "meters_100k.xlsx");
        write_serial_texts(fs::path(path) / "serials_utf8.txt",
                           fs::path(path) / "serials_cp949.txt");
        return 0;
    }
    if (mode == "sheet-rows") {
        size_t rows = 0;
        tavno::read_active_sheet_rows(path, [&](const auto&) { ++rows; });
        return rows == kSheetRows + 1 ? 0 : 1;
    }
    if (mode == "sheet-command")
        return tavno::jobs_from_excel_file(path, {}, "").loaded_rows == kSheetRows ? 0 : 1;
    if (mode == "text-command")
        return tavno::jobs_from_serial_text_files({path}, {}, "").serial_count ==
                       kDistinctTextSerials
                   ? 0
                   : 1;
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3) return run_one(argv[1], argv[2]);
    std::fprintf(stderr,
                 "usage: %s generate FOLDER | sheet-rows SHEET | sheet-command SHEET | "
                 "text-command TEXT\n",
                 argv[0]);
    return 2;
}
