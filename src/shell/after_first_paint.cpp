#include "shell/after_first_paint.hpp"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace tavno {

namespace {

// Waits for the window's first paint event. The work is queued rather than run there: the rest
// of the frame is painted in the same pass and shown only when control is back in the loop.
class FirstPaintWatch : public QObject {
  public:
    FirstPaintWatch(QObject* owner, std::function<void()> work)
        : QObject(owner), work_(std::move(work)) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, parent(), std::move(work_));
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<void()> work_;
};

}  // namespace

void after_first_paint(QWidget* window, QObject* owner, std::function<void()> work) {
    window->installEventFilter(new FirstPaintWatch(owner, std::move(work)));
}

}  // namespace tavno
