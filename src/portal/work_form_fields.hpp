#pragma once
// The work form's fields as the row names them: where each is on the page, what the technician
// calls it (the job table's headings where it has one), and how its value reads. The fill and the
// read-back before the first save walk the same table.

#include <string_view>

namespace tavno {

enum class FieldKind {
    // "12:59": compared as a time of day.
    time,
    // Minutes or a meter reading: compared as a number.
    number,
    text,
    // Compared with the chosen option's label or its value.
    select,
    // The work text: the first of its boxes the page has.
    work_text,
    // Compared by the file's name.
    file,
};

struct FormField {
    std::string_view key;
    std::string_view selector;
    std::string_view name;
    FieldKind kind;
    // The report's substance: a page without the field cannot take the report the row asked for.
    // Any other field the page lacks is passed over and named in the row's result.
    bool substance = false;
};

inline constexpr FormField kFormFields[] = {
    {"mov_time", R"(input[name="mov_time"])", "이동시간", FieldKind::number},
    {"arr_time", R"(input[name="arr_time"])", "작업시작", FieldKind::time, true},
    {"job_fin_time", R"(input[name="job_fin_time"])", "작업완료", FieldKind::time, true},
    {"job_stb_time", R"(input[name="job_stb_time"])", "대기시간", FieldKind::time, true},
    {"pur_job_time", R"(input[name="pur_job_time"])", "소요시간(분)", FieldKind::number},
    {"act_cat", R"(select[name="act_cat"])", "활동구분", FieldKind::select},
    {"vis_cat", R"(select[name="vis_cat"])", "방문구분", FieldKind::select},
    {"vis_obj", R"(select[name="vis_obj"])", "방문목적", FieldKind::select},
    {"p_code", R"(input[name="p_code"])", "P코드", FieldKind::text},
    {"c_code", R"(input[name="c_code"])", "C코드", FieldKind::text},
    {"r_code", R"(input[name="r_code"])", "R코드", FieldKind::text},
    {"d_code", R"(input[name="d_code"])", "D코드", FieldKind::text},
    {"t_code", R"(input[name="t_code"])", "T코드", FieldKind::text},
    {"handle", R"(textarea[name="handle"])", "작업내용", FieldKind::work_text},
    {"c_meter", R"(input[name="c_meter"])", "컬러미터", FieldKind::number, true},
    {"b_meter", R"(input[name="b_meter"])", "흑백미터", FieldKind::number, true},
    {"file1", "#file1", "첨부파일1", FieldKind::file},
    {"file2", "#file2", "첨부파일2", FieldKind::file},
    {"file3", "#file3", "첨부파일3", FieldKind::file},
};

// Where the work text may be typed, most specific first.
inline constexpr std::string_view kWorkTextBoxes[] = {R"(textarea[name="handle"])", "textarea",
                                                      R"(div[contenteditable="true"])"};

// The confirmer's box in the sign box, as the signature step looks for it first.
inline constexpr std::string_view kConfirmerBoxes[] = {"div.sign_box textarea[name='cus_iden']",
                                                       "textarea[name='cus_iden']"};

// The field of that key; the table holds every key the form fills.
const FormField& form_field(std::string_view key);

}  // namespace tavno
