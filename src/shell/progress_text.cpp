#include "shell/progress_text.hpp"

#include <algorithm>
#include <cmath>

namespace tavno {

QString duration_text(std::chrono::seconds duration) {
    const long long total = std::max<long long>(duration.count(), 0);
    const long long hours = total / 3600;
    const QString minutes_seconds = QStringLiteral("%1:%2")
                                        .arg((total / 60) % 60, 2, 10, QLatin1Char('0'))
                                        .arg(total % 60, 2, 10, QLatin1Char('0'));
    if (hours == 0) return minutes_seconds;
    return QStringLiteral("%1:").arg(hours) + minutes_seconds;
}

QString progress_text(const RunProgress& progress) {
    QString text = QStringLiteral("%1 / %2 · 성공 %3 · 실패 %4 · 경과 %5")
                       .arg(progress.done)
                       .arg(progress.rows)
                       .arg(progress.succeeded)
                       .arg(progress.failed)
                       .arg(duration_text(progress.elapsed));
    const int left = progress.rows - progress.done;
    if (progress.seconds_per_row && left > 0) {
        const auto estimate = std::chrono::seconds(std::llround(*progress.seconds_per_row * left));
        text += QStringLiteral(" · 남은 시간 약 ") + duration_text(estimate);
    }
    return text;
}

}  // namespace tavno
