// Reading a 100,000-row meter sheet with our reader and with python3-openpyxl in read-only
// mode (what a user might otherwise reach for), and finding the serials of a 50 MB text file.
// Every measurement runs in a fresh process of its own, so each peak memory is its own.

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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

struct Measurement {
    double seconds;
    long peak_kib;
};

// A child's peak memory counts the process it started from, so this one stays small: it spawns
// (never forks) and leaves writing the big input files to a child as well.
Measurement measure_once(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const auto& part : command) argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return {0, 0};
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::printf("  (%s failed)\n", command[1].c_str());
    return {elapsed.count(), usage.ru_maxrss};
}

// The machine is shared: the fastest of three runs is the one least disturbed.
Measurement measure(const std::vector<std::string>& command) {
    Measurement best = measure_once(command);
    for (int run = 1; run < 3; ++run) {
        const Measurement next = measure_once(command);
        if (next.seconds < best.seconds) best = next;
    }
    return best;
}

void report(const char* what, const Measurement& m) {
    std::printf("%-52s %7.3f s %8.1f MiB\n", what, m.seconds, m.peak_kib / 1024.0);
}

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

const char* const kOpenpyxlRead =
    "import sys, openpyxl\n"
    "wb = openpyxl.load_workbook(sys.argv[1], read_only=True, data_only=True)\n"
    "rows = sum(1 for _ in wb.active.iter_rows(values_only=True))\n"
    "wb.close()\n"
    "sys.exit(0 if rows == 100001 else 1)\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3) return run_one(argv[1], argv[2]);

    const std::string self = fs::canonical("/proc/self/exe");
    const fs::path folder = fs::temp_directory_path() / "tavno_importers_bench";
    fs::create_directories(folder);
    const std::string sheet = folder / "meters_100k.xlsx";
    const std::string utf8_text = folder / "serials_utf8.txt";
    const std::string cp949_text = folder / "serials_cp949.txt";
    measure_once({self, "generate", folder});
    std::printf("sheet: %d data rows, %.1f MiB on disk\n", kSheetRows,
                fs::file_size(sheet) / 1048576.0);
    std::printf("text: %.1f MiB UTF-8, %.1f MiB code page 949, %d distinct serials\n\n",
                fs::file_size(utf8_text) / 1048576.0, fs::file_size(cp949_text) / 1048576.0,
                kDistinctTextSerials);

    report("ours: every row of the active sheet", measure({self, "sheet-rows", sheet}));
    report("ours: whole load command (100,000 job records)",
           measure({self, "sheet-command", sheet}));
    report("python3-openpyxl: import only (start-up)",
           measure({"/usr/bin/python3", "-c", "import openpyxl"}));
    report("python3-openpyxl read-only: every row",
           measure({"/usr/bin/python3", "-c", kOpenpyxlRead, sheet}));
    report("ours: serials of the 50 MB UTF-8 file", measure({self, "text-command", utf8_text}));
    report("ours: serials of the code page 949 file", measure({self, "text-command", cp949_text}));
    fs::remove_all(folder);
}
