#pragma once

// Functions run in the page through Runtime.callFunctionOn. Every value they need (selectors,
// patterns, texts) comes in as an argument, never spliced into their source.

#include <string>

namespace tavno::cdp::detail::scripts {

// this: document or an array of scope elements; (steps) -> array of elements in document order.
extern const std::string resolve;
// this: any object; (...elements) -> the elements without repeats, in document order.
extern const std::string assemble;
// this: any object; (query, names) -> for each name, whether it contains the query
// (case-insensitive, white space folded).
extern const std::string names_match;
// this: array of elements; (op, arg) -> {count, ok, reason, …}; async (it may wait for frames).
extern const std::string act;

}  // namespace tavno::cdp::detail::scripts
