#pragma once

// Everything that depends on the operating system: where browsers are installed, starting the
// browser process with its pipe, ending its process tree, temporary folders and private files.
// platform_posix.cpp serves Linux (and macOS), platform_windows.cpp serves Windows; the rest of
// the driver never asks which one it runs on.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavno::cdp::detail::platform {

// One end of the pipe to the browser: a file descriptor on POSIX, a HANDLE on Windows.
using PipeEnd = std::intptr_t;
inline constexpr PipeEnd kNoPipe = -1;

// Places where the browser of a channel is usually installed, in order of preference.
// channel: "chrome", "msedge" or none (our own Chromium: the builds folder named by
// CDP_BROWSERS_PATH first, then a Chromium installed on the system).
std::vector<std::filesystem::path> executable_candidates(const std::optional<std::string>& channel);

// Sets an environment variable of our process unless it is set already (to anything).
void set_env_unless_set(std::string_view name, const std::filesystem::path& value);

// Whether the file exists and may be started.
bool is_executable_file(const std::filesystem::path& file);

bool is_running_as_root();

// What the operating system keeps for a started browser beyond its id (on Windows: the process
// and the job object that holds its tree). Defined by each platform; absent on POSIX.
struct NativeProcess;

struct Process {
    int pid = -1;
    PipeEnd to_browser = kNoPipe;    // we write commands here
    PipeEnd from_browser = kNoPipe;  // we read replies here
    std::shared_ptr<NativeProcess> native;
};

// Starts the browser with --remote-debugging-pipe wiring, stdout and stderr into log_file,
// tied to us so that it dies with our process however that ends: on POSIX a process group of
// its own plus (Linux) a parent-death signal of the calling thread; on Windows a job object
// that kills its whole tree when our last handle to it closes.
Process spawn_browser(const std::filesystem::path& executable, const std::vector<std::string>& args,
                      const std::filesystem::path& log_file);

// True when the browser process has exited within the timeout (reaping it where that applies).
bool wait_exit(const Process& process, std::chrono::milliseconds timeout);
// Kills the browser with everything it started, then waits (bounded) until none of it runs.
void kill_group(const Process& process, std::chrono::milliseconds settle);

int current_process_id();
// Whether a process of this id runs, whoever owns it.
bool process_exists(int pid);
std::string host_name();
// The entry itself, not what a link names, belongs to the user this process runs as.
bool owned_by_current_user(const std::filesystem::path& entry);

// A new folder under the system's temporary folder that only the current user may open.
std::filesystem::path make_temp_dir(std::string_view prefix);

// Writes a file readable by its owner only: a temporary file in the same folder, renamed
// over the target once complete.
void write_private_file_atomically(const std::filesystem::path& file, std::string_view content);

// Pipe primitives: false / -1 when the other side is gone. receive returns 0 at end of stream.
bool send_all(PipeEnd end, const char* data, std::size_t size);
long receive(PipeEnd end, char* buffer, std::size_t size);
// Wakes a receive blocked on this end (as far as the platform allows), without closing it.
void shutdown_fd(PipeEnd end);
void close_fd(PipeEnd end);

// A path as UTF-8 text, for browser arguments and messages (path::string() on Windows gives
// the ANSI code page and loses Korean user names on other locales).
inline std::string utf8_text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace tavno::cdp::detail::platform
