#pragma once
// Owns the one browser session on the service portal and serialises every operation on it.

#include <functional>
#include <mutex>
#include <string>

namespace tavno {

class TavnoAutomation {
public:
    using Logger = std::function<void(const std::string&)>;
    using JobResultReporter = std::function<void(int row_index, bool ok, const std::string& message)>;

    explicit TavnoAutomation(Logger logger, JobResultReporter job_result_reporter = {});

    void log(const std::string& msg) const;
    // A failing reporter never disturbs the run that reports.
    void report_job_result(int row_index, bool ok, const std::string& message) const;

    // Releases the browser session; waits for a running operation to finish first.
    void close();

private:
    Logger logger;
    JobResultReporter job_result_reporter;
    std::mutex _lock;
};

}  // namespace tavno
