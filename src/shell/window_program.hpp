#pragma once
// The program from its application object on: the main window, built and shown, until its
// event loop ends. main() runs it, and so does the start-up benchmark, so both measure the same.

class QApplication;

namespace tavno {

// Returns the event loop's exit code.
int run_window_program(QApplication& application);

}  // namespace tavno
