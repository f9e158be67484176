/*
 * Applies one change to all job rows that carry a serial number: distributed work times, a
 * confirmer, a visit type or a default third file. Each operation copies the job list into its
 * result, rewrites the target rows there through normalize_job() and leaves the caller's list and
 * the other rows as they were. Input that cannot be applied is thrown as a Refusal before a row is
 * changed. The result also carries the counts and names from which the matching log line is built.
 */
#include "bulk_changes.hpp"

#include <algorithm>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "jobs/refusal.hpp"
#include "jobs/utf8_path.hpp"
#include "jobs/value_rules.hpp"

namespace tavno {

namespace {

constexpr long long kMinutesPerDay = 24 * 60;

// Decides for every bulk operation which rows are targets, so the counts in the log lines all rest
// on this test. Anything that is not a JSON object is passed over, which makes the find below
// valid.
bool has_serial(const JobRecord& row) {
    if (!row.is_object()) return false;
    auto it = row.find("serial_no");
    return it != row.end() && !is_blank(*it);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

Refusal empty_job_list() {
    return Refusal(Refusal::Kind::warning, "작업 없음", "작업 목록이 비어 있습니다.");
}

struct TimeInputs {
    int start = 0;
    long long travel = 0;
    long long total_work = 0;
};

// Reads the bulk fields in the order in which their failures are reported.
TimeInputs read_time_inputs(const TimeDistributionInput& input) {
    const int start = parse_hhmm_to_minutes(input.start_time);
    const int end = parse_hhmm_to_minutes(input.end_time);
    // Only a truly empty travel field means 0; white space alone is a typing slip to report.
    const long long travel =
        input.total_move_min.empty() ? 0 : parse_whole_number(input.total_move_min);
    long long total_work = 0;
    if (!trimmed(input.total_work_min).empty())
        total_work = parse_whole_number(input.total_work_min);
    else
        total_work = end >= start ? end - start : end - start + kMinutesPerDay;
    if (travel < 0 || total_work < 0) throw std::runtime_error("분 값은 0 이상이어야 합니다.");
    return {start, travel, total_work};
}

}  // namespace

// Takes one or two hour digits and exactly two minute digits: "9:05" has its colon at 1 and length
// 4, and gives 545. "9:5" and "24:00" are refused, the first for its form and the second for its
// range.
int parse_hhmm_to_minutes(std::string_view value) {
    const std::string text = trimmed(value);
    const size_t colon = text.find(':');
    // The colon test has to come first: without a colon the position is npos, and the digit checks
    // after it would run outside the text.
    const bool well_formed = (colon == 1 || colon == 2) && text.size() == colon + 3 &&
                             std::all_of(text.begin(), text.begin() + colon, is_digit) &&
                             is_digit(text[colon + 1]) && is_digit(text[colon + 2]);
    if (!well_formed)
        throw std::runtime_error("시간 형식 오류: " + std::string(value) + " (예: 12:00)");
    const int hour = std::stoi(text.substr(0, colon));
    const int minute = std::stoi(text.substr(colon + 1));
    if (hour > 23 || minute > 59) throw std::runtime_error("시간 범위 오류: " + std::string(value));
    return hour * 60 + minute;
}

std::string minutes_to_hhmm(long long minutes) {
    // The remainder of a negative number is negative in C++, so a day is added and the remainder
    // taken again: -30 becomes 1410, which is 23:30. Times past a day wrap in the same way, 1500
    // giving 01:00.
    const long long m = (minutes % kMinutesPerDay + kMinutesPerDay) % kMinutesPerDay;
    const auto two_digits = [](long long n) {
        return std::string{char('0' + n / 10), char('0' + n % 10)};
    };
    return two_digits(m / 60) + ":" + two_digits(m % 60);
}

// Lays the target rows end to end from the start time, in list order. 100 minutes over 3 rows from
// 09:00 give a base of 33 and a remainder of 1, so the rows run 09:00-09:33, 09:33-10:06 and
// 10:06-10:40.
TimeDistribution distribute_work_times(const std::vector<JobRecord>& jobs,
                                       const TimeDistributionInput& input,
                                       std::string_view default_pdf_file3) {
    const long long target_count = std::count_if(jobs.begin(), jobs.end(), has_serial);
    // Also protects the divisions below, which use this count as the divisor.
    if (target_count == 0)
        throw Refusal(Refusal::Kind::warning, "대상 없음", "시리얼번호가 있는 작업 행이 없습니다.");

    TimeInputs inputs;
    try {
        inputs = read_time_inputs(input);
    } catch (const std::runtime_error& error) {
        // Parsing reports problems as runtime_error; here they become the titled refusal that the
        // other bulk operations use too.
        throw Refusal(Refusal::Kind::error, "입력 오류", error.what());
    }
    const auto [start, travel, total_work] = inputs;

    TimeDistribution result{jobs,
                            target_count,
                            travel,
                            total_work,
                            total_work / target_count,
                            total_work % target_count};
    // Kept within one day so that no total, however large, can overflow the running clock.
    long long running_start = start;
    long long seen = 0;
    for (JobRecord& row : result.jobs) {
        if (!has_serial(row)) continue;
        JobRecord job = normalize_job(row, default_pdf_file3);
        const bool first = seen == 0;
        // seen is raised here, after first has been read from it, so a single target is both first
        // and last and takes the travel time as well as the remainder.
        const bool last = ++seen == target_count;
        const long long work = result.base + (last ? result.remainder : 0);
        // Travel is recorded on the first row only and does not move the clock: that row's arrival
        // is the start time itself.
        job["mov_time"] = first ? std::to_string(travel) : "0";
        job["arr_time"] = minutes_to_hhmm(running_start);
        // Both terms are below 1440 when added, so the sum stays small. The clock wraps at
        // midnight, while pur_job_time keeps the full number of minutes.
        running_start = (running_start + work % kMinutesPerDay) % kMinutesPerDay;
        job["job_fin_time"] = minutes_to_hhmm(running_start);
        job["pur_job_time"] = std::to_string(work);
        row = std::move(job);
    }
    return result;
}

std::string time_distribution_log_line(const TimeDistribution& r) {
    return "일괄 시간 분배 완료: 대상 " + std::to_string(r.target_count) + "대 / 이동시간 첫 행 " +
           std::to_string(r.total_move) + "분 / 작업총 " + std::to_string(r.total_work) +
           "분 (기본 " + std::to_string(r.base) + "분, 마지막 +" + std::to_string(r.remainder) +
           "분)";
}

// A list without a serial number is not refused here, unlike in distribute_work_times(); it comes
// back unchanged with a count of 0.
ConfirmerChange set_confirmer_on_targets(const std::vector<JobRecord>& jobs,
                                         std::string_view confirmer_field,
                                         std::string_view default_pdf_file3) {
    if (jobs.empty()) throw empty_job_list();
    ConfirmerChange result{jobs, trimmed(confirmer_field), 0};
    for (JobRecord& row : result.jobs) {
        if (!has_serial(row)) continue;
        JobRecord job = normalize_job(row, default_pdf_file3);
        job["confirmer"] = result.name;
        row = std::move(job);
        ++result.updated;
    }
    return result;
}

std::string confirmer_log_line(const ConfirmerChange& r) {
    return "확인자 전체 적용: '" + r.name + "' (" + std::to_string(r.updated) + "건)";
}

VisitTypeChange force_visit_type_on_targets(const std::vector<JobRecord>& jobs,
                                            std::string_view visit_type,
                                            std::string_view default_pdf_file3) {
    // The type is checked before the list, so an unsupported one is reported even when there are
    // no jobs.
    if (!find_visit_type_preset(visit_type))
        throw Refusal(Refusal::Kind::error, "방문목적 오류",
                      "지원하지 않는 방문목적입니다: " + std::string(visit_type));
    if (jobs.empty()) throw empty_job_list();
    VisitTypeChange result{jobs, std::string(visit_type), 0};
    for (JobRecord& row : result.jobs) {
        if (!has_serial(row)) continue;
        JobRecord job = normalize_job(row, default_pdf_file3);
        job["visit_type"] = result.visit_type;
        apply_visit_type_preset(job, true);
        // The preset has written to the job since the first normalization, so the row is
        // normalized again before it is stored.
        row = normalize_job(job, default_pdf_file3);
        ++result.updated;
    }
    return result;
}

std::string visit_type_log_line(const VisitTypeChange& r) {
    return "방문목적 전체 적용: " + r.visit_type + " (" + std::to_string(r.updated) + "건)";
}

namespace {

std::string utf8_file_name(std::string_view utf8_path) {
    return utf8_text(path_from_utf8(utf8_path).filename());
}

}  // namespace

// Does not refuse an empty list: choosing a default file is valid without jobs, and the result
// then holds just the file name and a count of 0.
DefaultFile3Change fill_blank_file3(const std::vector<JobRecord>& jobs, std::string_view pdf_path) {
    DefaultFile3Change result{jobs, utf8_file_name(pdf_path), 0};
    for (JobRecord& row : result.jobs) {
        if (!has_serial(row)) continue;
        auto file3 = row.find("file3");
        // A row that already names a file is left exactly as it is, not even normalized.
        if (file3 != row.end() && !is_blank(*file3)) continue;
        // normalize_job() receives the whole path, while the result and its log line show only the
        // file name.
        row = normalize_job(row, pdf_path);
        ++result.updated;
    }
    return result;
}

std::string default_file3_log_line(const DefaultFile3Change& r) {
    return "첨부파일3 기본 PDF 선택: " + r.basename + " / 빈 file3 자동반영 " +
           std::to_string(r.updated) + "건";
}

}  // namespace tavno
