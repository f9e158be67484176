#include "portal/tavno_automation.hpp"

#include "browser/cdp.hpp"

namespace tavno {

TavnoAutomation::TavnoAutomation(Logger logger) : logger(std::move(logger)) {}

TavnoAutomation::~TavnoAutomation() {
    std::lock_guard guard(_lock);
    release_locked();
}

void TavnoAutomation::log(const std::string& msg) const { logger(msg); }

JobRecord TavnoAutomation::_normalize_job(const JobRecord& job) { return normalize_job(job); }

}  // namespace tavno
