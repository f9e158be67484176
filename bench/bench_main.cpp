// ./benchmark: every benchmark of the program in one run, printed as one table.
// Each measured program runs in its own process, ours and the reference's taking turns.
//
//   tavno_bench [--smoke] [BLOCK...]
//
// --smoke runs only our programs, once each at their smallest sizes, and prints no table: the
// check ./test makes that every block still works from end to end.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string_view>
#include <vector>

#include "bench_setup.hpp"
#include "child_process.hpp"
#include "driver_figures.hpp"
#include "importer_figures.hpp"
#include "job_run_figures.hpp"
#include "pre_check_figures.hpp"
#include "results_table.hpp"
#include "window_figures.hpp"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    using namespace tavno::bench;
    if (argc > 2 && std::string_view(argv[1]) == "measure")
        return measure_command({argv + 2, argv + argc});
    std::vector<std::string_view> wanted(argv + 1, argv + argc);
    const bool smoke = !wanted.empty() && wanted.front() == "--smoke";
    if (smoke) wanted.erase(wanted.begin());
    const BenchSetup setup{
        fs::canonical("/proc/self/exe").parent_path(),
        TAVNO_BENCH_SOURCES,
        fs::temp_directory_path() / ("tavno-bench-" + std::to_string(::getpid())),
        smoke,
    };
    fs::create_directories(setup.scratch);
    // Qt wants its runtime folder private.
    fs::permissions(setup.scratch, fs::perms::owner_all, fs::perm_options::replace);
    // Chromium's crash handler and profile helpers write below HOME and the XDG folders, Qt
    // keeps its runtime files in XDG_RUNTIME_DIR, and the automation writes its session file to
    // the working folder: all of it goes to the scratch folder.
    for (const char* variable :
         {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"})
        ::setenv(variable, setup.scratch.c_str(), 1);
    fs::current_path(setup.scratch);

    // Named blocks only, when given (while working on one part, the others need not run).
    const auto runs = [&](std::string_view block) {
        return wanted.empty() || std::find(wanted.begin(), wanted.end(), block) != wanted.end();
    };
    ResultsTable table;
    int status = 0;
    try {
        if (runs("driver")) add_driver_figures(table, setup);
        if (runs("job-run")) add_job_run_figures(table, setup);
        if (runs("pre-check")) add_pre_check_figures(table, setup);
        if (runs("window")) add_window_figures(table, setup);
        if (runs("importers")) add_importer_figures(table, setup);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "benchmark stopped: %s\n", e.what());
        status = 1;
    }
    if (smoke) {
        // Figures of single runs at toy sizes would only mislead.
        if (status == 0) std::printf("benchmark smoke run: every block ran to its end\n");
    } else {
        std::printf(
            "\nMedians of %d runs where a section names no other count; ours and the reference "
            "take turns. ratio = ours / reference (below 1: we are faster or smaller).\n",
            kRuns);
        table.print();
    }
    fs::current_path(setup.scratch.parent_path());
    fs::remove_all(setup.scratch);
    return status;
}
