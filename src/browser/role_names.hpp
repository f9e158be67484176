#pragma once

// A role step's names are matched in the page (white space folded, case ignored, as JavaScript
// does both). Looking up an element costs a call per element, so names that surely do not match
// are dropped here first; the page still decides for the rest.

#include <string>

namespace tavno::cdp::detail {

// False only when `name` surely does not contain `query` in the page's sense: both are made of
// characters whose folding is known here (ASCII, Hangul, CJK ideographs) and the folded name lacks
// the folded query. Anything else may match, and is left to the page.
bool may_contain_name(const std::string& name, const std::string& query);

}  // namespace tavno::cdp::detail
