#pragma once
// For start-up figures of a Qt program: notes the steady-clock time once the first frame of a
// window has been painted, lets the program idle a moment, then prints
// {"first_paint_s": …, "idle_rss_kib": …, "idle_anonymous_kib": …} and ends the event loop.

#include <QObject>

namespace tavno::bench {

class FirstPaintProbe : public QObject {
  public:
    // Watches every widget of the application.
    FirstPaintProbe();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void report();

    bool painted_ = false;
    double first_paint_s_ = 0;
};

}  // namespace tavno::bench
