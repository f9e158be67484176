// Any bytes as an Excel file for the import: the jobs of its sheet, or a refusal with a box;
// never a crash, an unbounded wait or memory beyond the fuzzer's limit.

#include <cstdint>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "importers/excel_import.hpp"
#include "jobs/refusal.hpp"
#include "scratch_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = tavno::fuzz::write_scratch_file("meters.xlsx", data, size);
    const std::vector<tavno::JobRecord> jobs = {
        tavno::normalize_job({{"serial_no", " AB1234567 "}, {"confirmer", "유지"}})};
    try {
        const tavno::ExcelImport result = tavno::jobs_from_excel_file(path, jobs, "");
        if (result.jobs.empty() || result.jobs.size() > tavno::kMaxJobs) std::abort();
        for (const auto& job : result.jobs)
            if (job["serial_no"].get_ref<const std::string&>().empty()) std::abort();
    } catch (const tavno::Refusal&) {
    }
    return 0;
}
