#pragma once
// What a row's result text says, read the same way by the commands that pick rows to run again,
// by the counts at a run's end and by the exported results.

#include <string_view>

namespace tavno {

// Every result of the pre-check starts so; it tells what a run may meet, not what one did.
inline constexpr std::string_view kPreCheckPrefix = "점검";

// The result a run left, as written without the white space it starts with; empty for none and
// for a pre-check's.
std::string_view run_result(std::string_view result);

// A success that asks for a check ("성공 (확인 필요: …)") is one to check: its call was completed,
// but someone must look.
enum class ResultOutcome { none, success, failure, to_check };
ResultOutcome result_outcome(std::string_view result);

}  // namespace tavno
