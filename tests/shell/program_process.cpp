/*
 * Starts the program under test as a child process and follows it until it ends. The constructor
 * builds the environment and the command line, then spawns. From then on pid_ names the child and
 * status_ stays empty until the child has been reaped. The waiting and signalling methods go
 * through running(), which polls without blocking and records the exit status.
 */
#include "program_process.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string_view>
#include <vector>

#include <QTest>

#include <gtest/gtest.h>

namespace tavno::testing {

Program::Program(const std::string& drive, const Options& options) {
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable)
        if (options.display.empty() || !std::string_view(*variable).starts_with("DISPLAY="))
            environment.emplace_back(*variable);
    if (!options.display.empty()) environment.push_back("DISPLAY=" + options.display);
    environment.push_back("QT_QPA_PLATFORM=offscreen");
    environment.push_back("QT_PLUGIN_PATH=" TAVNO_DRIVER_PLUGINS);
    environment.push_back("QT_QPA_GENERIC_PLUGINS=tavnoprogramdriver");
    environment.push_back("TAVNO_PROGRAM_DRIVE=" + drive);
    std::vector<char*> envp;
    // Pointers are taken only once the list is complete: a later push_back could move the strings
    // and leave them dangling.
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);

    std::vector<std::string> arguments;
    // With no capabilities left, the superuser is held to the permissions of the files it owns.
    if (options.as_plain_user && ::geteuid() == 0)
        arguments = {"/usr/bin/setpriv", "--bounding-set=-all", "--"};
    // setpriv execs what follows "--" in its own process, so pid_ is the program's either way.
    arguments.push_back(TAVNO_PROGRAM);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    if (!options.folder.empty())
        ::posix_spawn_file_actions_addchdir_np(&actions, options.folder.c_str());
    EXPECT_EQ(::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
    ::posix_spawn_file_actions_destroy(&actions);
}

Program::~Program() { kill_now(); }

bool Program::running() {
    if (pid_ <= 0 || status_) return false;
    int status = 0;
    // waitpid gives 0 while the child runs. Its pid comes back only once, as that call reaps it,
    // so the status must be kept.
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return true;
    // Exit code 3 is kept as 3; death by a signal becomes -1.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return false;
}

void Program::kill_now() {
    // Never a signal to a process that is ours no longer: its pid may be another's by now.
    if (!running()) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    status_ = -1;
}

std::optional<int> Program::wait_for_exit(int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (running()) {
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        // Keeps the test's own event loop turning between polls.
        QTest::qWait(50);
    }
    return status_;
}

std::optional<int> Program::terminate(int timeout_ms) {
    // A child that has already ended gets no signal, and its stored status is returned at once.
    if (running()) ::kill(pid_, SIGTERM);
    return wait_for_exit(timeout_ms);
}

}  // namespace tavno::testing
