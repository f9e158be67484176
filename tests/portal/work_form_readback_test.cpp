// A field read back from the page holds what the row asked when it says the same thing the way
// the page writes it; anything else, and any doubt about which element is the field, is named.

#include "portal/work_form_readback.hpp"

#include <gtest/gtest.h>

using namespace tavno;

// Each case pairs a field and the text a row asked for with a made-up reading of the page. A
// problem names the field by its Korean label, then what is wrong; nullopt means the field is as
// asked.
TEST(WorkFormReadback, EachFieldIsComparedAsTheValueItIs) {
    FieldOnPage shown;
    shown.matches = 1;
    shown.visible = 1;
    const auto with = [&](std::string value, std::string label = {}) {
        FieldOnPage field = shown;
        field.value = std::move(value);
        field.label = std::move(label);
        return field;
    };
    // Two visible elements answer to the field, so the problem names their count and not the
    // differing value 12000.
    FieldOnPage hidden_twin = with("12000");
    hidden_twin.matches = 2;
    hidden_twin.visible = 2;
    FieldOnPage hidden = with("");
    hidden.visible = 0;
    FieldOnPage disabled = with("1234");
    disabled.disabled = true;
    FieldOnPage no_option = with("", "선택");
    no_option.offered = false;
    // A file input may be out of sight without being a problem, unlike the meter field above; its
    // names stand in files and its value stays empty.
    FieldOnPage file = with("");
    file.visible = 0;
    file.files = {"보고서.pdf"};

    struct Case {
        const char* key;
        const char* asked;
        FieldOnPage on_page;
        const char* problem;  // none: it holds what was asked
    };
    // The same meaning in another spelling passes: 9:05 is 09:05, 1234 is 1,234, an option matches
    // by value or label, and a file by the last part of its path. RAE02 for RAE020 does not pass.
    // A missing mov_time element is no problem, while a missing arr_time element is.
    const Case cases[] = {
        {"arr_time", "9:05", with("09:05"), nullptr},
        {"arr_time", "12:59", with("03:26"), "작업시작: 12:59 요청, 화면 03:26"},
        {"arr_time", "12:59", FieldOnPage{}, "작업시작: 입력란 없음"},
        {"c_meter", "1234", with("1,234"), nullptr},
        {"c_meter", "1234", with(""), "컬러미터: 1234 요청, 화면 (빈칸)"},
        {"c_meter", "1234", hidden_twin, "컬러미터: 입력란 2개"},
        {"c_meter", "1234", hidden, "컬러미터: 입력란 숨김"},
        {"b_meter", "1234", disabled, "흑백미터: 입력란 비활성"},
        {"mov_time", "30", FieldOnPage{}, nullptr},
        {"act_cat", "기타", with("기타", "01. 기타"), nullptr},
        {"act_cat", "01. 기타", with("기타", "01. 기타"), nullptr},
        {"act_cat", "설치", no_option, "활동구분: 선택지 '설치' 없음"},
        {"vis_obj", "미터확인", with("기타", "기타"), "방문목적: 미터확인 요청, 화면 기타"},
        {"handle", "토너 교체\n드럼 청소", with("토너 교체\r\n드럼 청소 "), nullptr},
        {"p_code", "RAE020", with("RAE02"), "P코드: RAE020 요청, 화면 RAE02"},
        {"file3", "/home/kim/보고서.pdf", file, nullptr},
        {"file3", "/home/kim/다른.pdf", file, "첨부파일3: 다른.pdf 요청, 화면 보고서.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.asked);
        const auto problem = field_problem(form_field(c.key), c.asked, c.on_page);
        if (c.problem)
            EXPECT_EQ(problem.value_or("(none)"), c.problem);
        else
            EXPECT_EQ(problem, std::nullopt);
    }
}
