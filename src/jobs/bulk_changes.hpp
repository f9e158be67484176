#pragma once
// The four commands that change every row with a serial number at once. Each takes the job
// list and returns the complete new list with the numbers its log line reports, or throws a
// Refusal before anything is built.

#include <string>
#include <string_view>
#include <vector>

#include "jobs/job_record.hpp"

namespace tavno {

// Minutes after midnight of "H:MM" or "HH:MM"; throws std::runtime_error with the time
// format or range message, quoting the value as received.
int parse_hhmm_to_minutes(std::string_view value);

// "HH:MM" of any count of minutes, wrapped into one day (negative counts run back).
std::string minutes_to_hhmm(long long minutes);

// The bulk fields as the user typed them.
struct TimeDistributionInput {
    std::string start_time;      // batch_start_time
    std::string end_time;        // batch_end_time
    std::string total_move_min;  // batch_total_move_min
    std::string total_work_min;  // batch_total_work_min; blank means the span from start to end
};

struct TimeDistribution {
    std::vector<JobRecord> jobs;
    long long target_count = 0;
    long long total_move = 0;
    long long total_work = 0;
    long long base = 0;
    long long remainder = 0;
};

// Consecutive work periods over the rows with a serial, travel on the first of them.
// Refuses with "대상 없음" when no row has a serial, then with "입력 오류" and the reader's
// message for the first bad input.
TimeDistribution distribute_work_times(const std::vector<JobRecord>& jobs,
                                       const TimeDistributionInput& input,
                                       std::string_view default_pdf_file3);
std::string time_distribution_log_line(const TimeDistribution& result);

struct ConfirmerChange {
    std::vector<JobRecord> jobs;
    std::string name;
    long long updated = 0;
};

// The trimmed name as confirmer of every row with a serial. Refuses with "작업 없음"
// for an empty list, which the live field path passes over silently.
ConfirmerChange set_confirmer_on_targets(const std::vector<JobRecord>& jobs,
                                         std::string_view confirmer_field,
                                         std::string_view default_pdf_file3);
std::string confirmer_log_line(const ConfirmerChange& result);

struct VisitTypeChange {
    std::vector<JobRecord> jobs;
    std::string visit_type;
    long long updated = 0;
};

// The visit type's preset forced onto every row with a serial. Throws Refusal:
// "방문목적 오류" for a visit type without a preset, then "작업 없음" for an empty list.
VisitTypeChange force_visit_type_on_targets(const std::vector<JobRecord>& jobs,
                                            std::string_view visit_type,
                                            std::string_view default_pdf_file3);
std::string visit_type_log_line(const VisitTypeChange& result);

struct DefaultFile3Change {
    std::vector<JobRecord> jobs;
    std::string basename;
    long long updated = 0;
};

// Fills the blank attachment 3 of every row with a serial from the newly chosen PDF, which
// the window has already made its default_pdf_file3.
DefaultFile3Change fill_blank_file3(const std::vector<JobRecord>& jobs, std::string_view pdf_path);
std::string default_file3_log_line(const DefaultFile3Change& result);

}  // namespace tavno
