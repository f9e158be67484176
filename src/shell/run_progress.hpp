#pragma once
// How far a run has come, in the words of the run band: "3 / 20 · 성공 2 · 실패 1 · 경과 02:13 ·
// 남은 시간 약 06:40". A row counts as a success when its result starts with "성공", a success
// that asks for a check included: the call was completed. Everything else a row can end with
// (a failure, a row to check) counts as a failure, since it needs the user.

#include <chrono>
#include <optional>

#include <QString>

namespace tavno {

struct RunProgress {
    int done = 0;  // rows with a result
    int rows = 0;  // rows the run takes
    int succeeded = 0;
    int failed = 0;
    std::chrono::seconds elapsed{0};
    // The mean time of the rows done so far; absent before the first is done.
    std::optional<double> seconds_per_row;
};

// "02:13", or "1:02:13" from an hour on.
QString duration_text(std::chrono::seconds duration);
// The estimate is left out until a row is done and once none is left.
QString progress_text(const RunProgress& progress);

}  // namespace tavno
