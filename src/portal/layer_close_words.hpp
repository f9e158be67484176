#pragma once
// What a control that closes a layer over the page says, in its text or its accessible name: one
// table, here and nowhere else. A control matches a word as a whole, white space folded and case
// aside, so "닫기" is not "닫기 ×" and a button that merely mentions closing is left alone.

#include <span>
#include <string_view>

namespace tavno {

// In the order they are preferred when a layer offers several: the plain close before a choice
// that changes what the portal shows later, and "확인" last, since it may also agree to something.
std::span<const std::string_view> layer_close_words();

}  // namespace tavno
