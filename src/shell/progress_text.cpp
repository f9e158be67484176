/*
 * Joins a run's rows done, its tally and its elapsed time into one line, and adds the time left
 * where the seconds per row are known.
 */
#include "shell/progress_text.hpp"

#include <algorithm>
#include <cmath>

namespace tavno {

// 3733 seconds give 1 hour, 62 % 60 = 2 minutes and 13 seconds: "1:02:13". A negative duration
// reads as "00:00".
QString duration_text(std::chrono::seconds duration) {
    const long long total = std::max<long long>(duration.count(), 0);
    const long long hours = total / 3600;
    const QString minutes_seconds = QStringLiteral("%1:%2")
                                        .arg((total / 60) % 60, 2, 10, QLatin1Char('0'))
                                        .arg(total % 60, 2, 10, QLatin1Char('0'));
    if (hours == 0) return minutes_seconds;
    // Hours are neither padded nor wrapped into days.
    return QStringLiteral("%1:").arg(hours) + minutes_seconds;
}

QString counts_text(const OutcomeTally& counts, bool pre_check) {
    // A pre-check names its own two outcomes; the tally's other counts stay out of the line.
    if (pre_check)
        return QStringLiteral("통과 %1 · 문제 %2")
            .arg(counts[ResultOutcome::pre_check_passed])
            .arg(counts[ResultOutcome::pre_check_problem]);
    return QStringLiteral("성공 %1 · 실패 %2 · 확인 필요 %3")
        .arg(counts[ResultOutcome::success])
        .arg(counts[ResultOutcome::failure])
        .arg(counts[ResultOutcome::to_check]);
}

QString progress_text(const RunProgress& progress) {
    QString text = QStringLiteral("%1 / %2 · ").arg(progress.done).arg(progress.rows) +
                   counts_text(progress.counts, progress.pre_check) + QStringLiteral(" · 경과 ") +
                   duration_text(progress.elapsed);
    const int left = progress.rows - progress.done;
    if (progress.seconds_per_row && left > 0) {
        // At 2.5 seconds a row, 3 rows left make 7.5, rounded to 8: "00:08".
        const auto estimate = std::chrono::seconds(std::llround(*progress.seconds_per_row * left));
        text += QStringLiteral(" · 남은 시간 약 ") + duration_text(estimate);
    }
    return text;
}

}  // namespace tavno
