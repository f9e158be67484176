// A program in the middle of its work, for the test that kills it: starts a headless browser,
// prints the profile folder, then waits to be killed.

#include "browser/cdp.hpp"

#include <unistd.h>

#include <iostream>

int main() {
    auto driver = tavno::cdp::Driver::start();
    auto browser = driver->launch({.headless = true, .slow_mo_ms = 0, .channel = {}});
    auto context = browser->new_context();
    auto page = context->new_page();
    std::cout << browser->profile_dir().string() << std::endl;
    for (;;) ::pause();
}
