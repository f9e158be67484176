#pragma once

// Everything that depends on the operating system: where browsers are installed, starting the
// browser process with its pipe, ending its process group, temporary folders and private files.
// Only the POSIX half is built and tested today.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavno::cdp::detail::platform {

// Places where the browser of a channel is usually installed, in order of preference.
// channel: "chrome", "msedge" or none (our own Chromium: the builds folder named by
// CDP_BROWSERS_PATH first, then the distribution's Chromium).
std::vector<std::filesystem::path> executable_candidates(const std::optional<std::string>& channel);

bool is_running_as_root();

struct Process {
    int pid = -1;
    int to_browser = -1;    // we write commands here; the browser reads them on its fd 3
    int from_browser = -1;  // we read replies here; the browser writes them on its fd 4
};

// Starts the browser in a process group of its own, stdout and stderr into log_file, and
// (on Linux) with a parent-death signal tied to the calling thread.
Process spawn_browser(const std::filesystem::path& executable, const std::vector<std::string>& args,
                      const std::filesystem::path& log_file);

// Reaps pid; true when it has exited within the timeout.
bool wait_exit(int pid, std::chrono::milliseconds timeout);
// Kills the whole process group led by pgid, then waits until it is empty, for settle at most.
void kill_group(int pgid, std::chrono::milliseconds settle);

int current_process_id();
// Whether a process of this id runs, whoever owns it.
bool process_exists(int pid);
std::string host_name();
// The entry itself, not what a link names, belongs to the user this process runs as.
bool owned_by_current_user(const std::filesystem::path& entry);

std::filesystem::path make_temp_dir(std::string_view prefix);

// Writes a file readable by its owner only: a temporary file in the same folder, renamed
// over the target once complete.
void write_private_file_atomically(const std::filesystem::path& file, std::string_view content);

// Pipe primitives: false / -1 when the other side is gone. receive returns 0 at end of stream.
bool send_all(int fd, const char* data, std::size_t size);
long receive(int fd, char* buffer, std::size_t size);
void shutdown_fd(int fd);
void close_fd(int fd);

}  // namespace tavno::cdp::detail::platform
