#pragma once
// The call cards of "My Call List": which elements are cards, and which serials a card stands for.
// Shared by the search for one call and the check of the whole list after a run.

#include <string>
#include <string_view>
#include <vector>

namespace tavno::call_cards {

// The element names a card may have, in the order they are searched.
inline constexpr const char* kKinds[] = {"dl", "tr", "li", "article"};

// The serials a card of this kind stands for, from its text upper-cased by ascii_upper: every
// serial token of a dl or tr card (a table row or a definition list may show other numbers beside
// the serial); the one token of an li or article card, and none when it holds more.
std::vector<std::string> serials_of(std::string_view kind, std::string_view upper_text);

}  // namespace tavno::call_cards
