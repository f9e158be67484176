#pragma once
// How far a run has come, in the words of the run band: "3 / 20 · 성공 2 · 실패 1 · 경과 02:13 ·
// 남은 시간 약 06:40".

#include <chrono>

#include <QString>

#include "run/run_progress.hpp"

namespace tavno {

// "02:13", or "1:02:13" from an hour on.
QString duration_text(std::chrono::seconds duration);
// The estimate is left out until a row is done and once none is left.
QString progress_text(const RunProgress& progress);

}  // namespace tavno
