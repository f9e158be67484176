#include "shell/window_placement.hpp"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QSettings>
#include <QSplitter>

namespace tavno {

namespace {

const QString kGeometryKey = QStringLiteral("window/geometry");

QString splitter_key(size_t index) { return QStringLiteral("window/splitter%1").arg(index); }

QSettings window_settings() {
    return QSettings(QStringLiteral("Tavno"), QStringLiteral("tavno-automation"));
}

bool on_some_screen(const QRect& frame) {
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().intersects(frame)) return true;
    return false;
}

}  // namespace

QRect opening_geometry(QSize preferred, const QRect& available) {
    QRect frame(QPoint(), preferred.boundedTo(available.size()));
    frame.moveCenter(available.center());
    return frame;
}

void place_window(QMainWindow& window, const std::vector<QSplitter*>& splitters) {
    const QSettings settings = window_settings();
    // Qt's own restore keeps a window that has lost its screen inside one that is there; the
    // check after it covers a place that no screen holds at all.
    if (window.restoreGeometry(settings.value(kGeometryKey).toByteArray()) &&
        on_some_screen(window.frameGeometry())) {
        for (size_t i = 0; i < splitters.size(); ++i)
            splitters[i]->restoreState(settings.value(splitter_key(i)).toByteArray());
        return;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        window.resize(kPreferredWindowSize);
        return;
    }
    const QRect available = screen->availableGeometry();
    window.setGeometry(opening_geometry(kPreferredWindowSize, available));
    // Cut down to the screen, the window's frame would still run past it: a maximized window
    // is the available area with the frame inside.
    if (kPreferredWindowSize.width() > available.width() ||
        kPreferredWindowSize.height() > available.height())
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

void remember_window_place(const QMainWindow& window, const std::vector<QSplitter*>& splitters) {
    QSettings settings = window_settings();
    settings.setValue(kGeometryKey, window.saveGeometry());
    for (size_t i = 0; i < splitters.size(); ++i)
        settings.setValue(splitter_key(i), splitters[i]->saveState());
}

void forget_window_place() { window_settings().remove(QStringLiteral("window")); }

}  // namespace tavno
