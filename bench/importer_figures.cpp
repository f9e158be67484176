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
const char* const kOpenpyxlEveryRow =
    "import sys, openpyxl\n"
    "wb = openpyxl.load_workbook(sys.argv[1], read_only=True, data_only=True)\n"
    "rows = sum(1 for _ in wb.active.iter_rows(values_only=True))\n"
    "wb.close()\n"
    "sys.exit(0 if rows == 100001 else 1)\n";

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
    std::fprintf(stderr, "importers: writing the sheet and the texts\n");
    run_child({importers, "generate", folder.string()});
    const std::string sheet = folder / "meters_100k.xlsx";

    Samples rows, openpyxl, command, utf8, cp949;
    for (int run = 0; run < kRuns; ++run) {
        std::fprintf(stderr, "importers: run %d of %d\n", run + 1, kRuns);
        rows.add(run_measured(measurer, {importers, "sheet-rows", sheet}));
        openpyxl.add(run_measured(measurer, {kPython, "-c", kOpenpyxlEveryRow, sheet}));
        command.add(run_measured(measurer, {importers, "sheet-command", sheet}));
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
