// Launches a browser through the driver, writes its profile folder into the file named by the
// first argument and ends at once, without any of the driver's cleanup: what a crash or a kill
// from the task manager does to the program.

#include "browser/cdp.hpp"
#include "browser/platform.hpp"

#include <windows.h>

#include <fstream>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    auto driver = tavno::cdp::Driver::start();
    auto browser = driver->launch({.headless = true, .slow_mo_ms = 0, .channel = {}});
    std::ofstream(argv[1]) << tavno::cdp::detail::platform::utf8_text(browser->profile_dir());
    ::TerminateProcess(::GetCurrentProcess(), 3);
}
