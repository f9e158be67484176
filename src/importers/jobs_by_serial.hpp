#pragma once
// Imports rebuild the job list from a list of serials but keep the work already entered for
// the serials the list holds.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "jobs/job_record.hpp"

namespace tavno {

class JobsBySerial {
  public:
    // Indexes the rows by their trimmed serial; of rows sharing a serial the last one wins.
    JobsBySerial(const std::vector<JobRecord>& jobs, std::string_view default_pdf_file3);

    // The normalized row whose trimmed serial is exactly this one (letter case included),
    // or a new row holding only this serial.
    JobRecord job_for(const std::string& serial) const;

  private:
    std::unordered_map<std::string, JobRecord> rows_;
    std::string default_pdf_file3_;
};

}  // namespace tavno
