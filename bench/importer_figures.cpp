// Excel meter sheets against python3-openpyxl in read-only mode (what a user might otherwise
// reach for), and the serials of large text files.

#include "importer_figures.hpp"

#include <cstdio>
#include <filesystem>

#include "child_process.hpp"

namespace tavno::bench {

namespace {

// Debian's python3, which python3-openpyxl installs into, whatever other python3 is on PATH.
const char* const kPython = "/usr/bin/python3";
// With -c, sys.argv[0] is "-c" itself, so the sheet is argv[1] and the row count argv[2]. The
// extra 1 is the header row: 100000 data rows must count as 100001. Any other count exits with 1,
// which ends the benchmark with an error instead of recording a time for a partial read.
const char* const kOpenpyxlEveryRow =
    "import sys, openpyxl\n"
    "wb = openpyxl.load_workbook(sys.argv[1], read_only=True, data_only=True)\n"
    "rows = sum(1 for _ in wb.active.iter_rows(values_only=True))\n"
    "wb.close()\n"
    "sys.exit(0 if rows == int(sys.argv[2]) + 1 else 1)\n";
// The row labels below repeat this number and the text size as words.
constexpr int kSheetRows = 100000;
// The generator shifts this left by 20 bits, so 50 asks for at least 52,428,800 bytes of UTF-8.
// The code page 949 file holds the same lines in fewer bytes, as Hangul takes two bytes there
// instead of three.
constexpr int kTextMib = 50;

struct Samples {
    std::vector<double> seconds, peak_mib;

    void add(const MeasuredRun& run) {
        seconds.push_back(run.seconds);
        peak_mib.push_back(run.peak_kib / 1024.0);
    }
};

}  // namespace

void add_importer_figures(ResultsTable& table, const BenchSetup& setup) {
    const std::string importers = setup.program("tavno_importers_bench");
    const std::string measurer = setup.program("tavno_bench");
    const auto folder = setup.scratch / "importers";
    std::filesystem::create_directories(folder);
    // One string for the generator and the readers, since each reader checks its count against it:
    // sheet-rows expects one more for the header, sheet-command exactly this many records.
    const std::string sheet_rows = std::to_string(setup.size(kSheetRows, 100));
    std::fprintf(stderr, "importers: writing the sheet and the texts\n");
    // The smoke run's text is only as long as it takes to name every serial once.
    run_child({importers, "generate", folder.string(), sheet_rows,
               std::to_string(setup.size(kTextMib, 0))});
    const std::string sheet = folder / "meters.xlsx";

    Samples rows, openpyxl, command, utf8, cp949;
    // Each pass runs every reader once, so a slow spell of the machine is shared among them
    // instead of falling on one.
    for (int run = 0; run < setup.runs(); ++run) {
        std::fprintf(stderr, "importers: run %d of %d\n", run + 1, setup.runs());
        rows.add(run_measured(measurer, {importers, "sheet-rows", sheet, sheet_rows}));
        if (!setup.smoke)
            openpyxl.add(
                run_measured(measurer, {kPython, "-c", kOpenpyxlEveryRow, sheet, sheet_rows}));
        command.add(run_measured(measurer, {importers, "sheet-command", sheet, sheet_rows}));
        utf8.add(run_measured(measurer, {importers, "text-command", folder / "serials_utf8.txt"}));
        cp949.add(
            run_measured(measurer, {importers, "text-command", folder / "serials_cp949.txt"}));
    }

    table.section("Importers (reference: python3-openpyxl, read-only); whole processes");
    table.add("Excel, 100,000 rows: every row of the active sheet", Unit::seconds, rows.seconds,
              openpyxl.seconds);
    table.add("Excel, 100,000 rows: peak memory", Unit::mebibytes, rows.peak_mib,
              openpyxl.peak_mib);
    table.add("Excel, 100,000 rows: whole load command (job records)", Unit::seconds,
              command.seconds);
    table.add("Excel, 100,000 rows: whole load command, peak memory", Unit::mebibytes,
              command.peak_mib);
    table.add("serial text, 50 MB UTF-8", Unit::seconds, utf8.seconds);
    table.add("serial text, 50 MB code page 949", Unit::seconds, cp949.seconds);
}

}  // namespace tavno::bench
