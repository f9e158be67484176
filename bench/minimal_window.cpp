// The floor for any Qt Widgets program on this machine: one empty main window of the same size
// as ours, shown, with nothing else.

#include <QApplication>
#include <QMainWindow>

#include "first_paint_probe.hpp"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    tavno::bench::FirstPaintProbe probe;
    QMainWindow root;
    root.resize(1200, 820);
    root.show();
    return application.exec();
}
