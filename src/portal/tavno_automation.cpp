#include "portal/tavno_automation.hpp"

#include "browser/cdp.hpp"

namespace tavno {

TavnoAutomation::TavnoAutomation(Logger logger, JobResultReporter job_result_reporter)
    : logger(std::move(logger)), job_result_reporter(std::move(job_result_reporter)) {}

TavnoAutomation::~TavnoAutomation() {
    std::lock_guard guard(_lock);
    release_locked();
}

void TavnoAutomation::log(const std::string& msg) const { logger(msg); }

void TavnoAutomation::report_job_result(int row_index, bool ok, const std::string& message) const {
    if (!job_result_reporter) return;
    probe::best_effort([&] { job_result_reporter(row_index, ok, message); });
}

JobRecord TavnoAutomation::_normalize_job(const JobRecord& job) { return normalize_job(job); }

}  // namespace tavno
