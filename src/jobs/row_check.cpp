/*
 * Collects the values in a row that the form would not take, as Korean problem texts, and leaves
 * the row unchanged. The checks append to one list handed from each to the next, so the order of
 * the calls is the order of the texts. Field texts come through one helper that trims them and
 * turns a missing key into empty text; each check then decides whether empty is allowed. Repeated
 * serials need the whole table, so they are found separately, as positions that a second function
 * puts into words.
 */
#include "jobs/row_check.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include <nlohmann/json.hpp>

#include "jobs/bulk_changes.hpp"
#include "jobs/serial_tokens.hpp"
#include "jobs/utf8_path.hpp"
#include "jobs/value_rules.hpp"

namespace tavno {

namespace {

constexpr std::string_view kPdfSignature = "%PDF-";

// Indexing a const record with a key it lacks is undefined, so contains has to come first. A
// record that is not an object reads as if all its fields were empty.
std::string member(const JobRecord& job, const char* key) {
    return job.is_object() && job.contains(key) ? trimmed(value_text(job[key])) : std::string();
}

// Digits alone pass: "45" does, while "", "-5", "4.5" and "1,200" do not. The text is never
// converted, so a long number cannot overflow here.
bool whole_minutes_or_count(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string with_value(const std::string& problem, const std::string& value) {
    return problem + " (" + value + ")";
}

// A time the form needs, in minutes after midnight; a problem otherwise.
std::optional<int> clock_time(const JobRecord& job, const char* key, const char* name,
                              std::vector<std::string>& problems) {
    const std::string text = member(job, key);
    if (text.empty()) {
        problems.push_back(std::string(name) + ": 비어 있음");
        return std::nullopt;
    }
    // The parser reports a bad time by throwing; catching it here turns it into a problem text, so
    // the remaining checks still run.
    try {
        return parse_hhmm_to_minutes(text);
    } catch (const std::exception&) {
        problems.push_back(with_value(std::string(name) + ": 시:분 형식이 아님", text));
        return std::nullopt;
    }
}

void check_times(const JobRecord& job, std::vector<std::string>& problems) {
    // Travel may be left out: the form then keeps its own value.
    if (const std::string travel = member(job, "mov_time");
        !travel.empty() && !whole_minutes_or_count(travel))
        problems.push_back(with_value("이동시간: 분 단위 정수가 아님", travel));
    const auto start = clock_time(job, "arr_time", "작업시작", problems);
    const auto end = clock_time(job, "job_fin_time", "작업완료", problems);
    // Compared only when both times could be read, so a bad time is not reported twice. Equal
    // times count as a problem too: 09:00 to 09:00 is 540 <= 540.
    if (start && end && *end <= *start)
        problems.push_back("작업완료(" + member(job, "job_fin_time") + ")가 작업시작(" +
                           member(job, "arr_time") + ")보다 늦지 않음");
    // The minutes are typed only when the form's own calculation is turned off.
    if (const std::string taken = member(job, "pur_job_time");
        !uses_auto_calc(job) && !whole_minutes_or_count(taken))
        problems.push_back(with_value("소요시간(분): 정수가 아님", taken));
}

void check_meters(const JobRecord& job, std::vector<std::string>& problems) {
    for (const auto& [key, name] : {std::pair{"c_meter", "컬러미터"}, {"b_meter", "흑백미터"}}) {
        const std::string reading = member(job, key);
        if (reading.empty())
            problems.push_back(std::string(name) + ": 비어 있음");
        else if (!whole_minutes_or_count(reading))
            problems.push_back(with_value(std::string(name) + ": 정수가 아님", reading));
    }
}

void check_attachments(const JobRecord& job, std::vector<std::string>& problems) {
    for (const auto& [key, name] :
         {std::pair{"file1", "첨부파일1"}, {"file2", "첨부파일2"}, {"file3", "첨부파일3"}}) {
        const std::string path = member(job, key);
        if (path.empty()) continue;
        std::error_code error;
        // With the error_code overload, a path that cannot be examined counts as missing instead
        // of throwing. A folder is reported as missing as well.
        if (!std::filesystem::is_regular_file(path_from_utf8(path), error)) {
            problems.push_back(with_value(std::string(name) + ": 파일 없음", path));
            continue;
        }
        std::ifstream file(path_from_utf8(path), std::ios::binary);
        if (!file) {
            problems.push_back(with_value(std::string(name) + ": 읽을 수 없음", path));
            continue;
        }
        std::array<char, kPdfSignature.size()> head{};
        file.read(head.data(), head.size());
        // gcount limits the comparison to the bytes really read, so an empty or three-byte file
        // fails to match instead of being compared with the zeros left in the buffer.
        if (std::string_view(head.data(), static_cast<std::size_t>(file.gcount())) != kPdfSignature)
            problems.push_back(with_value(std::string(name) + ": PDF 파일이 아님", path));
    }
}

}  // namespace

std::vector<std::string> row_problems(const JobRecord& job) {
    // RowResult::pre_check keeps only the first problem of a list, so reordering these calls can
    // change which one a row shows.
    std::vector<std::string> problems;
    check_times(job, problems);
    if (const std::string visit_type = member(job, "visit_type");
        !find_visit_type_preset(visit_type))
        problems.push_back(with_value("방문유형: 양식에 없는 값", visit_type));
    check_meters(job, problems);
    check_attachments(job, problems);
    return problems;
}

// Groups the positions by serial, then gives each row its group without itself. Serials "ab1", "",
// "AB1 " and "ab1" give {2, 3}, {}, {0, 3} and {0, 2}, ascending because the table is walked in
// order.
std::vector<std::vector<std::size_t>> rows_with_same_serial(const std::vector<JobRecord>& table) {
    std::map<std::string, std::vector<std::size_t>> rows_by_serial;
    for (std::size_t i = 0; i < table.size(); ++i)
        if (std::string serial = ascii_upper(member(table[i], "serial_no")); !serial.empty())
            rows_by_serial[std::move(serial)].push_back(i);
    std::vector<std::vector<std::size_t>> others(table.size());
    for (const auto& [serial, rows] : rows_by_serial)
        for (const std::size_t row : rows)
            for (const std::size_t other : rows)
                if (other != row) others[row].push_back(other);
    return others;
}

// Positions count from zero and the table's rows from one, so {2, 6} is written as "3, 7".
std::string same_serial_problem(const std::vector<std::size_t>& positions) {
    std::string numbers;
    for (const std::size_t position : positions)
        numbers += (numbers.empty() ? "" : ", ") + std::to_string(position + 1);
    return "같은 시리얼이 " + numbers + "행에도 있음";
}

}  // namespace tavno
