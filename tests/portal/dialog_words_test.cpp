// What a page's box says, read from real sentences of portals both ways.

#include "portal/dialog_words.hpp"

#include <gtest/gtest.h>

using namespace tavno;

// Each sentence goes through both checks, and no row expects both to hold: a question is not an
// error, and a plain success is neither.
TEST(DialogWords, QuestionsErrorsAndAnswersAreToldApart) {
    struct Said {
        const char* type;
        const char* message;
        bool asks;
        bool error;
    };
    // A confirm asks even with no text, while an alert asks by its wording alone. Several rows
    // share their opening: "완료 처리" begins both a success and an error, so only the rest of the
    // sentence can decide.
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
        {"alert", "필수 입력 항목(도착 시간)이 누락되었습니다.", false, true},
        {"alert", "권한이 없습니다.", false, true},
        {"alert", "이미 처리된 접수입니다", false, true},
        {"alert", "미터값을 입력하세요.", false, true},
        {"alert", "날짜 형식이 올바르지 않습니다.", false, true},
    };
    for (const Said& box : boxes) {
        EXPECT_EQ(dialog_asks(box.type, box.message), box.asks) << box.message;
        EXPECT_EQ(dialog_reports_error(box.message), box.error) << box.message;
    }
}

// A save is stored, and a completion done, only when the portal says so; words it never said
// before are neither, until the technician teaches them, and no refusal can be taught away.
TEST(DialogWords, SuccessIsRecognisedInThePortalsWordsAndRefusalWins) {
    using P = AnsweredPress;
    using M = BoxMeaning;
    SuccessWords taught;
    // The second entry is a word from a refusal in the table below, taught on purpose to show that
    // it stays a refusal. Nothing is taught for completions.
    taught.save = {"접수 내용이 반영되었습니다", "누락"};
    struct Said {
        const char* message;
        P press;
        M meaning;
    };
    // The press matters as much as the words: "완료 처리되었습니다." is a success after a completion but
    // unknown after a save, and the taught sentence counts for saves only. It still matches with a
    // full stop or a doubled space. A box that says both stored and failed is a refusal, and an
    // empty one is unknown, not a success.
    const Said boxes[] = {
        {"저장되었습니다.", P::save, M::success},
        {"정상적으로 저장되었습니다", P::save, M::success},
        {"저장 되었습니다", P::save, M::success},
        {"등록이 완료되었습니다.", P::save, M::success},
        {"Saved successfully.", P::save, M::success},
        {"완료 처리되었습니다.", P::completion, M::success},
        {"정상적으로 완료되었습니다", P::completion, M::success},
        {"완료 처리되었습니다.", P::save, M::unknown},
        {"저장되었습니다.", P::completion, M::unknown},
        {"필수 입력 항목(도착 시간)이 누락되었습니다.", P::save, M::refusal},
        {"저장되었으나 첨부파일 업로드에 실패했습니다.", P::save, M::refusal},
        {"작업을 완료 처리하시겠습니까?", P::completion, M::question},
        {"접수 내용이 반영되었습니다.", P::save, M::success},
        {"접수 내용이  반영되었습니다", P::save, M::success},
        {"접수 내용이 반영되었습니다.", P::completion, M::unknown},
        {"요청을 받았습니다", P::save, M::unknown},
        {"", P::save, M::unknown},
    };
    for (const Said& box : boxes) {
        SCOPED_TRACE(box.message);
        // The type is "alert" for every row, so the question has to be recognised from its
        // wording.
        EXPECT_EQ(box_meaning("alert", box.message, box.press, taught), box.meaning);
    }
}
