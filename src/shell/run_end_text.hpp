#pragma once
// How a run ended, in the words of the run band ("완료: 성공 5 · 실패 1 · 확인 필요 2 · 03:12") and
// of the notice that tells a technician who looks elsewhere ("작업 완료: 성공 5 · 실패 1 · 확인
// 필요 2"). The rows are counted by the one tally the band's progress and the export use
// (jobs/result_tally); a pre-check's as passed or not ("점검 끝: 통과 6 · 문제 1 · 00:27", "사전
// 점검 끝: 통과 6 · 문제 1").

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "jobs/result_tally.hpp"
#include "jobs/row_result.hpp"
#include "portal/run_control.hpp"

namespace tavno {

class Run;

struct RunEndSummary {
    // Absent when the run could not begin.
    std::optional<RunEnd> end;
    int done = 0;  // rows with a result
    int rows = 0;  // rows the run took
    OutcomeTally counts;
    std::chrono::seconds duration{0};
    bool pre_check = false;
};

// Counts the results of the rows the run took.
RunEndSummary run_end_summary(std::optional<RunEnd> end, int rows,
                              const std::vector<RowResult>& results, std::chrono::seconds duration);
// The counts the band showed last while the run went on.
RunEndSummary run_end_summary(const Run& run);

// The band's status line.
QString run_end_status_text(const RunEndSummary& summary);
// The notice's text: the same words without the time, and "작업" where the band's first word
// alone would not say what ended.
QString run_end_notice_text(const RunEndSummary& summary);

}  // namespace tavno
