#pragma once
// How far a run has come, in the words of the run band: "3 / 20 · 성공 2 · 실패 1 · 확인 필요 0 ·
// 경과 02:13 · 남은 시간 약 06:40"; a pre-check's rows as passed or not.

#include <chrono>

#include <QString>

#include "jobs/result_tally.hpp"
#include "run/run_progress.hpp"

namespace tavno {

// "02:13", or "1:02:13" from an hour on.
QString duration_text(std::chrono::seconds duration);
// "성공 5 · 실패 1 · 확인 필요 2", or a pre-check's "통과 6 · 문제 1": the same words while a run
// goes on and once it has ended.
QString counts_text(const OutcomeTally& counts, bool pre_check);
// The estimate is left out until a row is done and once none is left.
QString progress_text(const RunProgress& progress);

}  // namespace tavno
