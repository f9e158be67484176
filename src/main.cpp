/*
 * Creates the Qt application and returns the window program's result as exit code.
 */
#include <QApplication>

#include "shell/window_program.hpp"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    return tavno::run_window_program(application);
}
