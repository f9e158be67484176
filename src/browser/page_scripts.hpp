#pragma once

// Functions run in the page through Runtime.callFunctionOn. Every value they need (selectors,
// patterns, texts) comes in as an argument, never spliced into their source.

#include <string>

namespace tavno::cdp::detail::scripts {

// this: the document; (role, steps, op, arg, ...roleElements).
// role: null, or {name, names} when the elements come from a role step, names[i] being the
// accessible name of roleElements[i] (name null: any). The steps are resolved from the scope, then
// op: "elements" -> the array of matching elements in document order; "scope" -> the single
// matching element, null when there is not exactly one; "count" -> their number;
// else the action ("click", "fill", …) on the single element -> {count, ok, reason, …}.
// Async: an action may wait for a frame.
extern const std::string kLocate;

}  // namespace tavno::cdp::detail::scripts
