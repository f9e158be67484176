/*
 * Tells a technician who is not looking at the window that work has ended, through a taskbar alert
 * and a desktop notification, and logs the first notification failure.
 */
#include "shell/end_notice.hpp"

#include <utility>

#include <QApplication>
#include <QWidget>

#include "shell/desktop_notification.hpp"

namespace tavno {

EndNotice::EndNotice(QWidget& window, Log log) : window_(window), log_(std::move(log)) {}

void EndNotice::tell(const QString& text) {
    if (window_.isActiveWindow()) return;
    // Until the window is activated again.
    QApplication::alert(&window_);
    const QString title = window_.windowTitle().isEmpty() ? QStringLiteral("Tavno 자동화 GUI")
                                                          : window_.windowTitle();
    show_desktop_notification(title, text, replies_, [this](const std::string& reason) {
        // exchange returns the flag's old value: false lets the first failure through, true ends
        // the later ones here.
        if (std::exchange(failure_logged_, true)) return;
        log_("바탕화면 알림을 보내지 못함: " + reason);
    });
}

}  // namespace tavno
