/*
 * Puts the end of a run into one line of Korean for the run band and one for the notice. Two
 * builders fill the same summary, from a list of row results or from a run's own progress, and the
 * text functions read nothing else. Both lines are first words, a colon and the outcome; an absent
 * end is answered before that with a fixed text.
 */
#include "shell/run_end_text.hpp"

#include "jobs/row_result.hpp"
#include "run/run.hpp"
#include "shell/progress_text.hpp"

namespace tavno {

namespace {

// Everything after the first words. A finished run took every row, so only the outcomes are
// worth reading; a run that stopped early says how far it came first.
QString outcome_text(const RunEndSummary& summary, bool with_duration) {
    QString text = counts_text(summary.counts, summary.pre_check);
    // An early end puts the distance in front of the counts: 3 rows done of 20 gives "3/20건 · ",
    // and a stopped run then closes with the 17 left.
    if (summary.end != RunEnd::finished)
        text = QStringLiteral("%1/%2건 · ").arg(summary.done).arg(summary.rows) + text;
    if (with_duration) text += QStringLiteral(" · ") + duration_text(summary.duration);
    if (summary.end == RunEnd::stopped)
        text += (summary.pre_check ? QStringLiteral(", 남은 %1건은 점검하지 않음")
                                   : QStringLiteral(", 남은 %1건은 실행하지 않음"))
                    .arg(summary.rows - summary.done);
    return text;
}

QString first_words(RunEnd end, bool pre_check) {
    switch (end) {
        case RunEnd::finished:
            return pre_check ? QStringLiteral("점검 끝") : QStringLiteral("완료");
        case RunEnd::stopped:
            return pre_check ? QStringLiteral("점검 중지됨") : QStringLiteral("중지됨");
        case RunEnd::aborted:
            return pre_check ? QStringLiteral("점검 중단됨") : QStringLiteral("중단됨");
        case RunEnd::session_expired:
            return QStringLiteral("로그인 세션 만료로 멈춤");
        case RunEnd::browser_closed:
            return QStringLiteral("브라우저가 닫혀 멈춤");
    }
    return {};
}

}  // namespace

// `done` is the size of `results`, so the list must hold one entry for each row with a result and
// none for the others. `pre_check` keeps its default of false here.
RunEndSummary run_end_summary(std::optional<RunEnd> end, int rows,
                              const std::vector<RowResult>& results,
                              std::chrono::seconds duration) {
    return {.end = end,
            .done = static_cast<int>(results.size()),
            .rows = rows,
            .counts = tally_of(results),
            .duration = duration};
}

RunEndSummary run_end_summary(const Run& run) {
    const RunProgress progress = run.progress();
    return {.end = run.end(),
            .done = progress.done,
            .rows = progress.rows,
            .counts = progress.counts,
            .duration = progress.elapsed,
            .pre_check = progress.pre_check};
}

QString run_end_status_text(const RunEndSummary& summary) {
    if (!summary.end) return QStringLiteral("시작하지 못함: 로그를 확인하세요");
    return first_words(*summary.end, summary.pre_check) + QStringLiteral(": ") +
           outcome_text(summary, true);
}

QString run_end_notice_text(const RunEndSummary& summary) {
    if (!summary.end) return QStringLiteral("작업을 시작하지 못함: 로그를 확인하세요");
    // Out of the window, "완료" alone would not say what was completed; the pauses name their
    // cause already.
    const bool says_what =
        *summary.end == RunEnd::session_expired || *summary.end == RunEnd::browser_closed;
    // Gives "작업 완료" for a run and "사전 점검 끝" for a pre-check; after an expired session or a closed
    // browser the prefix is dropped.
    const QString what = summary.pre_check ? QStringLiteral("사전 ") : QStringLiteral("작업 ");
    return (says_what ? QString() : what) + first_words(*summary.end, summary.pre_check) +
           QStringLiteral(": ") + outcome_text(summary, false);
}

}  // namespace tavno
