#pragma once
// The real program started as a process of its own, offscreen, with the test's hands inside it
// (program_driver.cpp): `drive` says what they do.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace tavno::testing {

class Program {
  public:
    struct Options {
        // The working folder; the test's own when empty.
        std::filesystem::path folder{};
        // Started without the superuser's power over file permissions, so that a folder without
        // write permission is one for it too when the tests run as root.
        bool as_plain_user = false;
        // The X display its browser shows on; the test's own when empty.
        std::string display{};
    };

    explicit Program(const std::string& drive) : Program(drive, Options{}) {}
    Program(const std::string& drive, const Options& options);
    // Kills it when it is still running.
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    // SIGKILL, as a crash or the task manager ends it.
    void kill_now();
    // The exit status once it has ended by itself within the time, else nothing.
    std::optional<int> wait_for_exit(int timeout_ms);
    // SIGTERM, as the desktop session sends at its end, then the exit status as above.
    std::optional<int> terminate(int timeout_ms);

  private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

}  // namespace tavno::testing
