#pragma once
// What a page's box says, read the way a technician reads it: a question asked before anything
// is sent, the portal's refusal, the portal's word that it did what was asked, or words the run
// cannot place. The words that make each are one table each, here and nowhere else; the
// technician's own success words (SuccessWords) are read beside the ones known here.

#include <string_view>

#include "jobs/success_words.hpp"

namespace tavno {

// A confirm, or any box that asks ("작업을 완료하시겠습니까?"): accepted, and never the answer.
bool dialog_asks(std::string_view type, std::string_view message);
// The portal says it did not do what was asked ("저장 중 오류가 발생했습니다.", "필수 입력
// 항목이 누락되었습니다."). Such words are never taken as success, taught or not.
bool dialog_reports_error(std::string_view message);

enum class BoxMeaning {
    question,
    // In the press's success words (known or taught) and in no refusal word.
    success,
    refusal,
    // Neither: the press is not taken as done.
    unknown,
};

// What a box that came after `press` says of it. Refusal words win over success words:
// "누락되었습니다" is a refusal although it ends the way a success does.
BoxMeaning box_meaning(std::string_view type, std::string_view message, AnsweredPress press,
                       const SuccessWords& taught);

}  // namespace tavno
