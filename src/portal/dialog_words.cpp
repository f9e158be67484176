#include "portal/dialog_words.hpp"

#include <algorithm>
#include <cctype>
#include <string>

#include "jobs/value_rules.hpp"

namespace tavno {

namespace {

// Words a portal's refusal is made of, Korean and English alike; the English compared in lower
// case. "실패" also stands in "전송 실패", "에러" in "서버 에러".
constexpr std::string_view kErrorWords[] = {
    "실패", "오류",  "에러", "만료",   "다시 시도", "할 수 없", "하지 못",
    "거부", "error", "fail", "denied", "invalid",   "expired",  "exception",
};

// How a question ends in Korean and in English.
constexpr std::string_view kQuestionEndings[] = {"까?", "까요?", "?"};

std::string lower_ascii(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

}  // namespace

bool dialog_asks(std::string_view type, std::string_view message) {
    if (type == "confirm" || type == "prompt") return true;
    const std::string said = trimmed(message);
    return std::any_of(std::begin(kQuestionEndings), std::end(kQuestionEndings),
                       [&](std::string_view ending) { return said.ends_with(ending); });
}

bool dialog_reports_error(std::string_view message) {
    const std::string said = lower_ascii(message);
    return std::any_of(std::begin(kErrorWords), std::end(kErrorWords),
                       [&](std::string_view word) { return said.find(word) != std::string::npos; });
}

}  // namespace tavno
