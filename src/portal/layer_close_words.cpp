/*
 * Keeps the words as string literals, so the returned view is valid throughout.
 */
#include "portal/layer_close_words.hpp"

namespace tavno {

namespace {

constexpr std::string_view kCloseWords[] = {
    "닫기", "닫기 ×", "×", "close", "오늘 하루 보지 않기", "확인",
};

}  // namespace

std::span<const std::string_view> layer_close_words() { return kCloseWords; }

}  // namespace tavno
