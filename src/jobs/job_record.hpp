#pragma once
// The job row and its tables: defaults, table columns, visit-type presets, normalization.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace tavno {

// An open, ordered map: members nobody lists survive in place and are written back.
using JobRecord = nlohmann::ordered_json;

// The most rows an import or a settings file may bring into the job list: far more calls than
// anyone closes in a month, and few enough that the records stay within a few hundred megabytes
// (a normalized row takes about three kilobytes). Every loader refuses a file beyond it.
inline constexpr std::size_t kMaxJobs = 100'000;

struct ColumnSpec {
    std::string_view key;
    std::string_view heading;
    int width;
};

// The record's members the job table shows after the row number, in display order, each edited in
// its cell.
inline constexpr std::array<ColumnSpec, 9> EDITABLE_COLUMNS{{
    {"serial_no", "시리얼번호", 160},
    {"mov_time", "이동시간", 80},
    {"arr_time", "작업시작", 90},
    {"job_fin_time", "작업완료", 90},
    {"pur_job_time", "소요시간(분)", 95},
    {"handle", "작업내용", 180},
    {"c_meter", "컬러미터", 100},
    {"b_meter", "흑백미터", 100},
    {"confirmer", "확인자", 120},
}};

// The table's last column: the row's result, which the job list keeps beside the record and no
// cell edits.
inline constexpr std::string_view kResultHeading = "결과";
inline constexpr int kResultColumnWidth = 240;

// The first nineteen members of every normalized row, with their defaults, in order.
const JobRecord& AUTO_JOB_DEFAULTS();

inline constexpr std::string_view kMeterCheck = "미터확인";
inline constexpr std::string_view kPreventiveCheck = "예방점검";

struct VisitTypePreset {
    std::string_view visit_type;
    std::string_view act_cat;
    std::string_view vis_cat;
    std::string_view vis_obj;
    std::string_view p_code;
    std::string_view handle;
};

// "미터확인" comes first and is the fallback for any other visit type.
inline constexpr std::array<VisitTypePreset, 2> VISIT_TYPE_PRESETS{{
    {kMeterCheck, "기타", "비서비스", "미터확인", "RAE020", "미터 확인"},
    {kPreventiveCheck, "서비스", "계획방문", "예방점검", "RAS005", "예방점검"},
}};

// The preset of a visit type, or nullptr when it is not a key.
const VisitTypePreset* find_visit_type_preset(std::string_view visit_type);

// The preset key for a (possibly untrimmed or unknown) visit type and the row's vis_obj.
std::string resolve_visit_type(const nlohmann::ordered_json& value,
                               const nlohmann::ordered_json& vis_obj);

// Writes the resolved visit type and fills the five preset members; with force, overwrites them.
JobRecord& apply_visit_type_preset(JobRecord& job, bool force = false);

// The row's serial, trimmed of white space; empty when it has none.
std::string serial_of(const JobRecord& job);

// Whether the form works out the minutes itself (its "자동계산"); true unless the row turned it
// off.
bool uses_auto_calc(const JobRecord& job);

// A new normalized record; the given row is never changed. A non-empty default_pdf_file3 fills
// a blank file3 (the window's variant); the automation passes the empty text.
JobRecord normalize_job(const JobRecord& job, std::string_view default_pdf_file3 = {});
// The same normalization where the row stands. A row that is normalized already costs no member
// rebuilt, which is what lets thousands of results land in their rows at once.
void normalize_job_in_place(JobRecord& job, std::string_view default_pdf_file3 = {});

}  // namespace tavno
