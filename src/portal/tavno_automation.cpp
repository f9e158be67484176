#include "portal/tavno_automation.hpp"

namespace tavno {

TavnoAutomation::TavnoAutomation(Logger logger, JobResultReporter job_result_reporter)
    : logger(std::move(logger)), job_result_reporter(std::move(job_result_reporter)) {}

void TavnoAutomation::log(const std::string& msg) const { logger(msg); }

void TavnoAutomation::report_job_result(int row_index, bool ok, const std::string& message) const {
    if (!job_result_reporter) return;
    try {
        job_result_reporter(row_index, ok, message);
    } catch (...) {
    }
}

void TavnoAutomation::close() {
    std::lock_guard guard(_lock);
    log("브라우저 세션 종료");
}

}  // namespace tavno
