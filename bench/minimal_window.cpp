// The floor for any Qt Widgets program on this machine: one empty main window of the same size
// as ours, shown, with nothing else. With `korean`, the window shows one line of Korean text
// instead: the floor for a window that must show any Korean at all (its font found, loaded,
// its glyphs shaped and drawn).

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#include <cstring>

#include "first_paint_probe.hpp"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    tavno::bench::FirstPaintProbe probe;
    QMainWindow root;
    root.resize(1200, 820);
    if (argc > 1 && std::strcmp(argv[1], "korean") == 0)
        root.setCentralWidget(new QLabel(QStringLiteral("작업 목록 · 설정 · 로그 · 실행")));
    root.show();
    return application.exec();
}
