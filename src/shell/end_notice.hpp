#pragma once
// The notice that a long piece of work has ended (a run, or anything else the technician starts
// and leaves to itself): while the window is not the active one, its taskbar entry asks for
// attention and the desktop shows how it ended. A technician looking at the window is not
// disturbed; the band says it there.

#include <functional>
#include <string>

#include <QObject>
#include <QString>

class QWidget;

namespace tavno {

class EndNotice {
  public:
    using Log = std::function<void(const std::string&)>;

    // `window` is the main window; `log` gets the one line said when the desktop shows nothing.
    EndNotice(QWidget& window, Log log);

    // `text` under the window's title, e.g. "작업 완료: 성공 5 · 실패 1 · 확인 필요 2".
    void tell(const QString& text);

  private:
    QWidget& window_;
    Log log_;
    // A desktop without a notification service stays without one: said once, not at every end.
    bool failure_logged_ = false;
    // Holds what waits for the desktop's answers; last, so that it goes first.
    QObject replies_;
};

}  // namespace tavno
