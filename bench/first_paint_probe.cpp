#include "first_paint_probe.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <cstdio>

#include "peak_memory.hpp"
#include "steady_seconds.hpp"

namespace tavno::bench {

namespace {

// Long enough for the timers that start with a program (our pump among them) to have run.
constexpr int kIdleMs = 500;

}  // namespace

FirstPaintProbe::FirstPaintProbe() { QCoreApplication::instance()->installEventFilter(this); }

bool FirstPaintProbe::eventFilter(QObject* watched, QEvent* event) {
    if (!painted_ && event->type() == QEvent::Paint) {
        painted_ = true;
        // Every widget of the first frame is painted in this same pass; the frame is complete
        // when control is back in the event loop.
        QTimer::singleShot(0, this, [this] {
            first_paint_s_ = steady_seconds();
            QTimer::singleShot(kIdleMs, this, [this] { report(); });
        });
    }
    return QObject::eventFilter(watched, event);
}

void FirstPaintProbe::report() {
    std::printf("{\"first_paint_s\": %.6f, \"idle_rss_kib\": %ld, \"idle_anonymous_kib\": %ld}\n",
                first_paint_s_, own_resident_kib(), own_anonymous_resident_kib());
    std::fflush(stdout);
    QCoreApplication::quit();
}

}  // namespace tavno::bench
