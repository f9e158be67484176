#pragma once
// The program from its application object on: the main window, built and shown, until its
// event loop ends. main() runs it, and so does the start-up benchmark, so both measure the same.

class QApplication;

namespace tavno {

// The exit code of a start refused because another program holds its working folder (after the
// box that says so): neither 0 nor the 1 of a failed start, so that a script can tell it.
inline constexpr int kExitWorkingFolderInUse = 3;

// Returns the event loop's exit code, or kExitWorkingFolderInUse.
int run_window_program(QApplication& application);

}  // namespace tavno
