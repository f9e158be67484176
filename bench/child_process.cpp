/*
 * Runs a command as a child process, captures its standard output through a pipe and times it on
 * the steady clock, throwing unless it starts and exits with status 0. Peak memory takes two hops:
 * run_measured starts the measurer with "measure" in front of the command, and in that process
 * measure_command spawns the command itself and prints the figures as JSON, which run_measured
 * parses back.
 */
#include "child_process.hpp"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <iostream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "steady_seconds.hpp"

namespace tavno::bench {

namespace {

struct Reaped {
    ChildRun run;
    long peak_kib = 0;
};

Reaped spawn_and_reap(const std::vector<std::string>& command) {
    // The pointers borrow from the strings in command, which must outlive the spawn; the closing
    // nullptr ends the list.
    std::vector<char*> argv;
    for (const auto& part : command) argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);

    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);

    Reaped reaped;
    ChildRun& run = reaped.run;
    run.spawned_at_s = steady_seconds();
    // posix_spawn, not fork: a forked child would start out with this process's pages, and its
    // peak memory would count them.
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        throw std::runtime_error("cannot start " + command[0]);
    }

    std::array<char, 4096> buffer;
    // End of file arrives only because the parent closed its own write end above. The pipe is
    // drained before wait4, since a child that filled it would block and never exit.
    for (;;) {
        const ssize_t n = ::read(out[0], buffer.data(), buffer.size());
        if (n > 0)
            run.output.append(buffer.data(), static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(out[0]);

    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    run.seconds = steady_seconds() - run.spawned_at_s;
    reaped.peak_kib = usage.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string line;
        for (const auto& part : command) line += (line.empty() ? "" : " ") + part;
        throw std::runtime_error("failed: " + line);
    }
    return reaped;
}

}  // namespace

ChildRun run_child(const std::vector<std::string>& argv) { return spawn_and_reap(argv).run; }

MeasuredRun run_measured(const std::string& measurer, const std::vector<std::string>& argv) {
    std::vector<std::string> command = {measurer, "measure"};
    command.insert(command.end(), argv.begin(), argv.end());
    // These seconds were taken inside the measurer, so its own start-up is not in them.
    const auto figures = nlohmann::json::parse(run_child(command).output);
    return {figures["seconds"], figures["peak_kib"]};
}

int measure_command(const std::vector<std::string>& argv) {
    // The command's own output is dropped: run_measured expects nothing but the JSON.
    const Reaped reaped = spawn_and_reap(argv);
    std::cout << nlohmann::json{{"seconds", reaped.run.seconds}, {"peak_kib", reaped.peak_kib}}
              << '\n';
    return 0;
}

}  // namespace tavno::bench
