#include "portal/dialog_words.hpp"

#include <algorithm>
#include <cctype>
#include <string>

#include "jobs/value_rules.hpp"

namespace tavno {

namespace {

// Words a portal's refusal is made of, Korean and English alike. "실패" also stands in "전송
// 실패", "에러" in "서버 에러", "없습니다" in "권한이 없습니다" and "대상이 없습니다", "이미
// 처리" in "이미 처리된 접수입니다".
constexpr std::string_view kErrorWords[] = {
    "실패",      "오류",      "에러",     "만료",        "다시 시도",  "할 수 없",
    "하지 못",   "거부",      "누락",     "필수",        "입력하세요", "올바르지 않",
    "권한이 없", "없습니다",  "error",    "fail",        "denied",     "invalid",
    "expired",   "exception", "required", "not allowed", "이미 처리",
};

// How the portal says a save is stored, each as it stands in a longer sentence ("정상적으로
// 저장되었습니다.", "저장이 완료되었습니다").
constexpr std::string_view kSaveStoredWords[] = {
    "저장되었습니다", "저장하였습니다", "저장했습니다",   "저장이 완료되었습니다",
    "저장 완료",      "등록되었습니다", "등록하였습니다", "등록이 완료되었습니다",
    "등록 완료",      "saved",
};

// How it says a completion is done.
constexpr std::string_view kCompletionDoneWords[] = {
    "완료되었습니다", "완료 처리되었습니다", "완료하였습니다", "완료했습니다",
    "처리되었습니다", "처리 완료",           "종료되었습니다", "completed",
};

// How a question ends in Korean and in English.
constexpr std::string_view kQuestionEndings[] = {"까?", "까요?", "?"};

// Compared without white space and in lower case: portals space their sentences differently
// ("저장 되었습니다"), and a word taught from one box must match the next.
std::string folded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isspace(byte)) continue;
        out += static_cast<char>(std::tolower(byte));
    }
    return out;
}

template <typename Words>
bool says_any(const std::string& said, const Words& words) {
    return std::any_of(std::begin(words), std::end(words), [&](const auto& word) {
        const std::string w = folded(word);
        return !w.empty() && said.find(w) != std::string::npos;
    });
}

bool says_success(const std::string& said, AnsweredPress press, const SuccessWords& taught) {
    const bool known = press == AnsweredPress::save ? says_any(said, kSaveStoredWords)
                                                    : says_any(said, kCompletionDoneWords);
    return known || says_any(said, taught.of(press));
}

}  // namespace

bool dialog_asks(std::string_view type, std::string_view message) {
    if (type == "confirm" || type == "prompt") return true;
    const std::string said = trimmed(message);
    return std::any_of(std::begin(kQuestionEndings), std::end(kQuestionEndings),
                       [&](std::string_view ending) { return said.ends_with(ending); });
}

bool dialog_reports_error(std::string_view message) {
    return says_any(folded(message), kErrorWords);
}

BoxMeaning box_meaning(std::string_view type, std::string_view message, AnsweredPress press,
                       const SuccessWords& taught) {
    if (dialog_asks(type, message)) return BoxMeaning::question;
    const std::string said = folded(message);
    if (says_any(said, kErrorWords)) return BoxMeaning::refusal;
    if (says_success(said, press, taught)) return BoxMeaning::success;
    return BoxMeaning::unknown;
}

}  // namespace tavno
