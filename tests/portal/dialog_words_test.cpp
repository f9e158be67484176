// What a page's box says, read from real sentences of portals both ways.

#include "portal/dialog_words.hpp"

#include <gtest/gtest.h>

using namespace tavno;

TEST(DialogWords, QuestionsErrorsAndAnswersAreToldApart) {
    struct Said {
        const char* type;
        const char* message;
        bool asks;
        bool error;
    };
    const Said boxes[] = {
        {"confirm", "작업을 완료 처리하시겠습니까?", true, false},
        {"alert", "저장하시겠습니까?", true, false},
        {"confirm", "", true, false},
        {"alert", "Are you sure?", true, false},
        {"alert", "저장되었습니다.", false, false},
        {"alert", "완료 처리되었습니다.", false, false},
        {"alert", "정상적으로 처리되었습니다.", false, false},
        {"alert", "Saved successfully.", false, false},
        {"alert", "저장 중 오류가 발생했습니다. 잠시 후 다시 시도해 주세요.", false, true},
        {"alert", "완료 처리 중 오류가 발생했습니다.", false, true},
        {"alert", "전송 실패", false, true},
        {"alert", "서버 에러입니다.", false, true},
        {"alert", "세션이 만료되었습니다. 다시 로그인해 주세요.", false, true},
        {"alert", "저장할 수 없습니다.", false, true},
        {"alert", "처리하지 못했습니다.", false, true},
        {"alert", "Internal Server Error", false, true},
        {"alert", "Request failed", false, true},
    };
    for (const Said& box : boxes) {
        EXPECT_EQ(dialog_asks(box.type, box.message), box.asks) << box.message;
        EXPECT_EQ(dialog_reports_error(box.message), box.error) << box.message;
    }
}
