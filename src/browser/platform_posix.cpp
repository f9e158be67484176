/*
 * Implements the platform layer on POSIX system calls. A started browser is known by its pid,
 * which doubles as its process group id, and by our ends of two socket pairs. spawn_browser
 * produces these, send_all and receive carry the bytes, and wait_exit and kill_group reap or end
 * the process. Setup and file-writing failures surface as Error built from errno, so errno has to
 * survive cleanup done before the throw. On Linux, liveness checks read /proc to tell zombies from
 * running processes.
 */
#include "browser/platform.hpp"

#include "browser/errors.hpp"
#include "browser/platform_builds_folder.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace fs = std::filesystem;

namespace tavno::cdp::detail::platform {

namespace {

std::string env_or_empty(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// The layouts that Chromium snapshots unpack to.
#if defined(__APPLE__)
const std::vector<fs::path> kBuildLayouts = {"chrome-mac/Chromium.app/Contents/MacOS/Chromium",
                                             "Chromium.app/Contents/MacOS/Chromium"};
#else
const std::vector<fs::path> kBuildLayouts = {"chrome-linux/chrome", "chrome-linux64/chrome",
                                             "chrome"};
#endif

}  // namespace

// A channel name that matches no branch yields an empty list.
std::vector<fs::path> executable_candidates(const std::optional<std::string>& channel) {
    std::vector<fs::path> out;
#if defined(__APPLE__)
    const std::string home = env_or_empty("HOME");
    auto add_app = [&](const std::string& app) {
        out.push_back("/Applications/" + app);
        // With an empty HOME this would repeat the /Applications entry just added.
        if (!home.empty()) out.push_back(home + "/Applications/" + app);
    };
    if (channel && *channel == "chrome") {
        add_app("Google Chrome.app/Contents/MacOS/Google Chrome");
    } else if (channel && *channel == "msedge") {
        add_app("Microsoft Edge.app/Contents/MacOS/Microsoft Edge");
    } else if (!channel) {
        if (auto d = env_or_empty("CDP_BROWSERS_PATH"); !d.empty())
            add_builds_folder(out, d, kBuildLayouts);
        add_app("Chromium.app/Contents/MacOS/Chromium");
    }
#else
    if (channel && *channel == "chrome") {
        out = {"/opt/google/chrome/chrome"};
    } else if (channel && *channel == "msedge") {
        out = {"/opt/microsoft/msedge/msedge"};
    } else if (!channel) {
        if (auto d = env_or_empty("CDP_BROWSERS_PATH"); !d.empty())
            add_builds_folder(out, d, kBuildLayouts);
        // The real binaries: /usr/bin/chromium on Debian is a shell wrapper that adds flags.
        out.push_back("/usr/lib/chromium/chromium");
        out.push_back("/usr/lib/chromium-browser/chromium-browser");
        out.push_back("/usr/lib64/chromium-browser/chromium-browser");
        out.push_back("/usr/bin/chromium");
        out.push_back("/usr/bin/chromium-browser");
    }
#endif
    return out;
}

// The final 0 makes setenv keep an existing value, even an empty one.
void set_env_unless_set(std::string_view name, const fs::path& value) {
    ::setenv(std::string(name).c_str(), value.c_str(), 0);
}

// A folder can pass X_OK too, hence the regular-file test.
bool is_executable_file(const fs::path& file) {
    std::error_code ec;
    return fs::is_regular_file(file, ec) && ::access(file.c_str(), X_OK) == 0;
}

bool is_running_as_root() { return ::geteuid() == 0; }

namespace {

// The reason is read from errno, so a caller must not let cleanup change errno between the failing
// call and this one.
[[noreturn]] void throw_errno(const std::string& what) {
    throw Error(what + ": " + std::strerror(errno));
}

// Returns a close-on-exec duplicate numbered 10 or higher; the caller still has to close the
// original.
int dup_high(int fd) {
    int r = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
    if (r < 0) throw_errno("cdp: fcntl");
    return r;
}

}  // namespace

Process spawn_browser(const fs::path& executable, const std::vector<std::string>& args,
                      const fs::path& log_file) {
    // Index 0 of either pair stays with us, index 1 goes to the browser. Being sockets, they
    // accept MSG_NOSIGNAL in send_all and the shutdown that wakes a blocked receive.
    int to[2], from[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, to) != 0)
        throw_errno("cdp: socketpair");
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, from) != 0) {
        // close may overwrite errno, so the socketpair error is carried across the cleanup.
        int e = errno;
        ::close(to[0]);
        ::close(to[1]);
        errno = e;
        throw_errno("cdp: socketpair");
    }
    // Child ends first moved above fd 10 so that dup2 onto 3 and 4 never meets them.
    const int child_read = dup_high(to[1]);
    const int child_write = dup_high(from[1]);
    ::close(to[1]);
    ::close(from[1]);
    // A log or /dev/null that cannot be opened is not fatal: the child skips that dup2 and keeps
    // the stream it inherited.
    const int log_fd = ::open(log_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);

    std::string exe = executable.string();
    // argv points into these strings, so storage must not change once argv is filled. Both are
    // built before the fork because the child must not allocate.
    std::vector<std::string> storage;
    storage.reserve(args.size() + 1);
    storage.push_back(exe);
    for (const auto& a : args) storage.push_back(a);
    std::vector<char*> argv;
    for (auto& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);

    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        int e = errno;
        for (int fd : {to[0], from[0], child_read, child_write, log_fd, null_fd})
            if (fd >= 0) ::close(fd);
        errno = e;
        throw_errno("cdp: fork");
    }
    if (pid == 0) {
        // Only async-signal-safe calls from here on.
        ::setpgid(0, 0);
#if defined(__linux__)
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died between fork and prctl, no death signal will come. getppid then
        // differs from the saved pid and the child ends itself.
        if (::getppid() != parent) ::_exit(127);
#endif
        // A blocked signal mask and an ignored SIGPIPE would both survive execv into the browser,
        // so both are reset.
        sigset_t all;
        sigemptyset(&all);
        ::sigprocmask(SIG_SETMASK, &all, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        if (null_fd >= 0) ::dup2(null_fd, 0);
        if (log_fd >= 0) {
            ::dup2(log_fd, 1);
            ::dup2(log_fd, 2);
        }
        // Chromium reads commands from descriptor 3 and writes replies to 4. The copies made by
        // dup2 lack close-on-exec and so survive execv, unlike the originals.
        if (::dup2(child_read, 3) < 0 || ::dup2(child_write, 4) < 0) ::_exit(127);
#if defined(__linux__) && defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 34)
        ::close_range(5, ~0U, 0);
#else
        // Starts at 5 to spare the standard streams and the pipe; closing a number that is not
        // open merely fails.
        for (int fd = 5; fd < 1024; ++fd) ::close(fd);
#endif
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::setpgid(pid, pid);  // also here, so that the group exists before we might kill it
    // While we held a copy of the browser's write end, receive would not see end of stream after
    // the browser exits.
    for (int fd : {child_read, child_write, log_fd, null_fd})
        if (fd >= 0) ::close(fd);
    // The caller now owns both pipe ends and the child. A failed execv is not reported here: the
    // child exits with 127, which wait_exit sees as an ordinary exit.
    return Process{pid, to[0], from[0], nullptr};
}

bool wait_exit(const Process& process, std::chrono::milliseconds timeout) {
    const int pid = process.pid;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        // ECHILD means there is no such child left to wait for, for example because an earlier
        // call reaped it, so repeated calls keep returning true.
        if (r == pid || (r < 0 && errno == ECHILD)) return true;
        // Tested after waitpid, so a zero timeout still gets one check.
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

namespace {

#if defined(__linux__)
struct ProcessStatus {
    char state = 0;
    long pgrp = 0;
};

// From /proc/<pid>/stat; nothing when the process is gone.
std::optional<ProcessStatus> process_status(const fs::path& proc_entry) {
    std::ifstream in(proc_entry / "stat");
    std::string line;
    if (!std::getline(in, line)) return std::nullopt;
    // The command name stands in parentheses and may itself contain spaces or ")", so parsing
    // starts after the last one. "42 (a) b) S 1 42" leaves "S 1 42": state S, parent 1, group 42.
    const auto close = line.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream rest(line.substr(close + 1));
    ProcessStatus status;
    long ppid = 0;
    rest >> status.state >> ppid >> status.pgrp;
    return status;
}

bool is_zombie(const ProcessStatus& status) { return status.state == 'Z' || status.state == 'X'; }
#endif

// Whether a process of the group still runs. Zombies do not count: the browser's children are
// reparented to init, which may be slow to reap them (or, in some containers, never does).
bool group_alive(int pgid) {
    // Signal 0 delivers nothing and just probes; when it fails, the /proc scan is skipped.
    if (::kill(-pgid, 0) != 0) return false;
#if defined(__linux__)
    std::error_code ec;
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Process folders have all-digit names; entries such as "self" are passed over.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        const auto status = process_status(it->path());
        if (status && status->pgrp == pgid && !is_zombie(*status)) return true;
    }
    // Also reached when /proc cannot be listed, in which case the group counts as gone.
    return false;
#else
    return true;
#endif
}

}  // namespace

void kill_group(const Process& process, std::chrono::milliseconds settle) {
    const int pgid = process.pid;  // the browser leads its own group
    // Negated, 0 would address our own process group, and the default pid of -1 would become
    // process 1.
    if (pgid <= 0) return;
    // Set before the waiting starts, so wait_exit and the loop below share one budget instead of
    // taking settle twice.
    const auto deadline = std::chrono::steady_clock::now() + settle;
    ::kill(-pgid, SIGKILL);
    // A leader stuck in an uninterruptible wait (a hung disk or network folder) outlives even
    // SIGKILL for as long as the wait lasts; closing must not hang with it.
    wait_exit(process, settle);
    // wait_exit covers the leader alone. The loop polls for other members and signals again, in
    // case one was forked meanwhile.
    while (group_alive(pgid) && std::chrono::steady_clock::now() < deadline) {
        ::kill(-pgid, SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int current_process_id() { return static_cast<int>(::getpid()); }

bool process_exists(int pid) {
    // EPERM means the process exists but we may not signal it. Ids of 0 and below are refused
    // because kill reads them as groups.
    if (pid <= 0 || (::kill(pid, 0) != 0 && errno != EPERM)) return false;
#if defined(__linux__)
    const auto status = process_status(fs::path("/proc") / std::to_string(pid));
    return status && !is_zombie(*status);
#else
    return true;
#endif
}

std::string host_name() {
    // The last byte stays zero, because gethostname may truncate a long name without terminating
    // it.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

bool owned_by_current_user(const fs::path& entry) {
    struct stat info {};
    // A failed lstat, for instance on a missing entry, answers false.
    return ::lstat(entry.c_str(), &info) == 0 && info.st_uid == ::geteuid();
}

fs::path make_temp_dir(std::string_view prefix) {
    // mkdtemp replaces the six X characters in place and creates the folder with mode 0700.
    std::string tmpl = (fs::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    if (!::mkdtemp(tmpl.data())) throw_errno("cdp: cannot create a temporary folder");
    return tmpl;
}

void write_private_file_atomically(const fs::path& file, std::string_view content) {
    // The temporary file must share the target's file system for rename to replace it in one step.
    // A bare file name has no parent, so the current folder stands in.
    const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
    std::string tmpl = (dir / ("." + file.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(tmpl.data());  // created with mode 0600
    if (fd < 0) throw_errno("cdp: cannot write " + file.string());
    int error = 0;
    // write may take fewer bytes than offered: if 4 of 10 go out first, off becomes 4 and the next
    // call offers the remaining 6.
    for (std::size_t off = 0; !error && off < content.size();) {
        const ssize_t n = ::write(fd, content.data() + off, content.size() - off);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
            error = errno;
        else
            off += static_cast<std::size_t>(n);
    }
    // Flushed before the rename, so that the target name does not come to refer to data still
    // unwritten after a crash.
    if (!error && ::fsync(fd) != 0) error = errno;
    // Closed whether or not writing failed; an earlier error takes precedence over one from close.
    if (::close(fd) != 0 && !error) error = errno;
    if (!error && ::rename(tmpl.c_str(), file.c_str()) != 0) error = errno;
    if (!error) return;
    ::unlink(tmpl.c_str());
    // unlink may have changed errno, so the first failure is restored for the message.
    errno = error;
    throw_errno("cdp: cannot write " + file.string());
}

bool send_all(PipeEnd end, const char* data, std::size_t size) {
    const int fd = static_cast<int>(end);
    while (size > 0) {
        // MSG_NOSIGNAL turns a vanished reader into an error return instead of a SIGPIPE that
        // could end our process.
        ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

long receive(PipeEnd end, char* buffer, std::size_t size) {
    const int fd = static_cast<int>(end);
    for (;;) {
        ssize_t n = ::recv(fd, buffer, size, 0);
        if (n < 0 && errno == EINTR) continue;
        return static_cast<long>(n);
    }
}

// The descriptor stays open, so its number cannot be reused while another thread is still inside
// receive; close_fd frees it.
void shutdown_fd(PipeEnd end) {
    if (end >= 0) ::shutdown(static_cast<int>(end), SHUT_RDWR);
}

void close_fd(PipeEnd end) {
    if (end >= 0) ::close(static_cast<int>(end));
}

}  // namespace tavno::cdp::detail::platform
