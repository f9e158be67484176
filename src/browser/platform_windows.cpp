/*
 * Implements the platform layer on the Win32 API. spawn_browser connects the browser through two
 * anonymous pipes and puts it into a job object; the Process it returns shares ownership of the
 * process and job handles through NativeProcess. wait_exit and kill_group work on those handles,
 * not on the pid. Temporary folders and private files get their owner-only access in the call that
 * creates them. Text crosses between UTF-8 and UTF-16 at the system calls, and setup or write
 * failures are thrown as Error, mostly with the system's message and code.
 */
#include "browser/platform.hpp"

#include "browser/errors.hpp"
#include "browser/platform_builds_folder.hpp"
#include "browser/platform_windows_command_line.hpp"

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>
#include <stdlib.h>

namespace fs = std::filesystem;

namespace tavno::cdp::detail::platform {

// Not copyable, because the destructor closes both handles. Copies of a Process share one
// instance, so the handles close when the last copy goes.
struct NativeProcess {
    HANDLE process = nullptr;
    HANDLE job = nullptr;
    NativeProcess() = default;
    NativeProcess(const NativeProcess&) = delete;
    NativeProcess& operator=(const NativeProcess&) = delete;
    ~NativeProcess() {
        // The job was created with kill-on-close and only we hold it: closing it ends whatever
        // of the browser's tree still runs. The system does the same when our process dies.
        if (job) ::CloseHandle(job);
        if (process) ::CloseHandle(process);
    }
};

namespace {

// Owns one kernel handle and closes it on destruction; null is its single empty state.
class OwnedHandle {
  public:
    OwnedHandle() = default;
    // CreateFileW reports failure as INVALID_HANDLE_VALUE, other calls as null. Folding both into
    // null lets operator bool test either.
    explicit OwnedHandle(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(OwnedHandle&& other) noexcept {
        // Without this check, reset would close the very handle that is about to be taken over.
        if (this != &other) {
            reset();
            h_ = other.release();
        }
        return *this;
    }
    ~OwnedHandle() { reset(); }
    HANDLE get() const { return h_; }
    // For calls that store a handle through a pointer. The current handle is closed first, since
    // overwriting it would leak it.
    HANDLE* out() {
        reset();
        return &h_;
    }
    // Gives up ownership: from here the receiver has to close the handle.
    HANDLE release() { return std::exchange(h_, nullptr); }
    void reset() {
        if (h_) ::CloseHandle(h_);
        h_ = nullptr;
    }
    explicit operator bool() const { return h_ != nullptr; }

  private:
    HANDLE h_ = nullptr;
};

std::wstring widen(std::string_view utf8) {
    // MultiByteToWideChar treats a length of zero as an error, so empty text is answered here.
    if (utf8.empty()) return {};
    const int size = static_cast<int>(utf8.size());
    // The first call measures, the second fills. MB_ERR_INVALID_CHARS makes malformed UTF-8 return
    // 0, which becomes an Error instead of quietly altered text.
    const int n =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
    if (n <= 0) throw Error("cdp: an argument of the browser is not UTF-8 text");
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(), n);
    return wide;
}

// Unlike widen, this does not throw on bad input: an unpaired surrogate becomes a replacement
// character, and a failed measurement gives empty text.
std::string narrow(std::wstring_view wide) {
    if (wide.empty()) return {};
    const int size = static_cast<int>(wide.size());
    const int n =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(std::max(n, 0)), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), n, nullptr, nullptr);
    return text;
}

// The system's own wording of an error, in the user's language (Korean on a Korean Windows).
[[noreturn]] void throw_system_error(const std::string& what, DWORD code = ::GetLastError()) {
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text and store its address
    // here, hence the cast and the LocalFree. It stays null when the system has no text for the
    // code.
    wchar_t* buffer = nullptr;
    ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string message = buffer ? narrow(buffer) : std::string();
    if (buffer) ::LocalFree(buffer);
    // System messages end in a period and a line break, which would split the text from the code.
    // "Access is denied.\r\n" with code 5 ends up as "Access is denied (5)".
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.'))
        message.pop_back();
    throw Error(what + ": " + (message.empty() ? "error" : message) + " (" + std::to_string(code) +
                ")");
}

std::optional<fs::path> env_path(const wchar_t* name) {
    // Without a buffer the call returns the size including the terminator; with one it returns the
    // length without it. For "C:\X" size is 5 and n is 4, and the resize drops the extra null.
    const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return std::nullopt;
    std::wstring value(size, L'\0');
    const DWORD n = ::GetEnvironmentVariableW(name, value.data(), size);
    // An empty value gives n == 0, and one that grew between the two calls gives n >= size; both
    // count as not set.
    if (n == 0 || n >= size) return std::nullopt;
    value.resize(n);
    return fs::path(value);
}

// The registry's App Paths entry of a program: where its installer says it lives, also when
// that is not one of the usual folders. Per-user entries first, then per-machine ones in the
// 64-bit and the 32-bit view of the registry.
std::vector<fs::path> app_paths(const wchar_t* program) {
    const std::wstring key =
        std::wstring(L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\") + program;
    struct Place {
        HKEY root;
        DWORD view;
    };
    // The two WOW64 flags pick the registry view explicitly, so the result does not depend on
    // whether our own process is 32-bit or 64-bit.
    const Place places[] = {{HKEY_CURRENT_USER, 0},
                            {HKEY_LOCAL_MACHINE, RRF_SUBKEY_WOW6464KEY},
                            {HKEY_LOCAL_MACHINE, RRF_SUBKEY_WOW6432KEY}};
    std::vector<fs::path> out;
    for (const auto& place : places) {
        // A value too long for this buffer makes RegGetValueW fail, so that place is skipped. On
        // success the text is null-terminated.
        wchar_t value[MAX_PATH * 2];
        // Set anew for each place, because the call overwrites it with the size of the data.
        DWORD bytes = sizeof value;
        // RRF_RT_REG_SZ also takes REG_EXPAND_SZ values and expands them.
        if (::RegGetValueW(place.root, key.c_str(), nullptr, RRF_RT_REG_SZ | place.view, nullptr,
                           value, &bytes) != ERROR_SUCCESS)
            continue;
        std::wstring path(value);
        // The stored path may be wrapped in quotes: a quoted C:\a.exe has 10 characters, and
        // substr(1, 8) keeps the path. The size test stops a lone quote from counting as both
        // ends.
        if (path.size() >= 2 && path.front() == L'"' && path.back() == L'"')
            path = path.substr(1, path.size() - 2);
        if (!path.empty()) out.emplace_back(path);
    }
    return out;
}

const std::vector<fs::path> kBuildLayouts = {"chrome-win/chrome.exe", "chrome-win64/chrome.exe",
                                             "chrome.exe"};

// The TOKEN_USER record of this process; its User.Sid names the current user.
std::vector<unsigned char> current_user() {
    OwnedHandle token;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.out()))
        throw_system_error("cdp: cannot read the current user");
    // The sizing call is expected to fail and reports the bytes needed. The size varies because
    // the SID is stored in the same buffer, behind the TOKEN_USER that points to it.
    DWORD size = 0;
    ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> user(size);
    if (!::GetTokenInformation(token.get(), TokenUser, user.data(), size, &size))
        throw_system_error("cdp: cannot read the current user");
    // Returning the local vector keeps its buffer, so the Sid pointer inside stays valid. A copy
    // of the vector would still point into the original's buffer.
    return user;
}

// A security descriptor whose only entry gives the current user full access, protected from
// the entries of the parent folder; for a folder, inherited by everything made inside it.
class OwnerOnlySecurity {
  public:
    explicit OwnerOnlySecurity(bool folder) {
        const std::vector<unsigned char> user = current_user();
        wchar_t* sid = nullptr;
        if (!::ConvertSidToStringSidW(reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid,
                                      &sid))
            throw_system_error("cdp: cannot read the current user");
        // For a folder and the SID S-1-5-21-7 this gives "D:P(A;OICI;FA;;;S-1-5-21-7)". P blocks
        // inherited entries, A allows, OI and CI pass the entry on to files and sub-folders, and
        // FA is full file access.
        const std::wstring sddl =
            std::wstring(L"D:P(A;") + (folder ? L"OICI" : L"") + L";FA;;;" + sid + L")";
        ::LocalFree(sid);
        if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                                    &descriptor_, nullptr))
            throw_system_error("cdp: cannot describe owner-only access");
        attributes_.nLength = sizeof attributes_;
        attributes_.lpSecurityDescriptor = descriptor_;
        // A file handle opened with these attributes is not inherited by child processes.
        attributes_.bInheritHandle = FALSE;
    }
    OwnerOnlySecurity(const OwnerOnlySecurity&) = delete;
    OwnerOnlySecurity& operator=(const OwnerOnlySecurity&) = delete;
    ~OwnerOnlySecurity() { ::LocalFree(descriptor_); }
    // The result points into this object, which must outlive the create call that uses it.
    SECURITY_ATTRIBUTES* attributes() { return &attributes_; }

  private:
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
    SECURITY_ATTRIBUTES attributes_{};
};

// Mixes uptime, process id and a counter into eight characters; the counter separates calls made
// within one clock tick. A repeat remains possible, so callers create with a call that fails on an
// existing name and then try another suffix.
std::wstring unique_suffix() {
    static std::atomic<unsigned> counter{0};
    const unsigned long long mix =
        ::GetTickCount64() * 2654435761ULL ^
        (static_cast<unsigned long long>(::GetCurrentProcessId()) << 20) ^ counter.fetch_add(1);
    const wchar_t* digits = L"abcdefghijklmnopqrstuvwxyz0123456789";
    std::wstring s;
    // Writes base-36 digits, lowest first, and pads with "a" once v reaches 0: 37 gives
    // "bbaaaaaa".
    for (unsigned long long v = mix; s.size() < 8; v /= 36) s += digits[v % 36];
    return s;
}

// Handles of the browser's end of the pipe and of its standard streams. They are made
// inheritable only here, and CreateProcess passes exactly this list to the browser, so that
// neither other handles of ours reach it nor these reach other children.
class ChildHandles {
  public:
    explicit ChildHandles(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
        // The sizing call is expected to fail; it stores the bytes that a list with one attribute
        // needs.
        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_.resize(size);
        // The list lives inside storage_, so storage_ must not be resized after this.
        list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
        if (!::InitializeProcThreadAttributeList(list_, 1, 0, &size))
            throw_system_error("cdp: cannot prepare the browser's handles");
        initialized_ = true;
        // The attribute list accepts inheritable handles, so the flag has to be set before
        // CreateProcess uses the list.
        for (HANDLE h : handles_)
            if (!::SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT))
                throw_system_error("cdp: cannot prepare the browser's handles");
        // The list stores a pointer to the array, not a copy, so handles_ has to stay unchanged
        // and alive until the list is deleted.
        if (!::UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                         handles_.data(), handles_.size() * sizeof(HANDLE), nullptr,
                                         nullptr))
            throw_system_error("cdp: cannot prepare the browser's handles");
    }
    ChildHandles(const ChildHandles&) = delete;
    ChildHandles& operator=(const ChildHandles&) = delete;
    ~ChildHandles() {
        // Clears the flag again, so the handles are inheritable just for the lifetime of this
        // object.
        for (HANDLE h : handles_) ::SetHandleInformation(h, HANDLE_FLAG_INHERIT, 0);
        if (initialized_) ::DeleteProcThreadAttributeList(list_);
    }
    LPPROC_THREAD_ATTRIBUTE_LIST list() const { return list_; }

  private:
    std::vector<HANDLE> handles_;
    std::vector<unsigned char> storage_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
    bool initialized_ = false;
};

// PipeEnd is as wide as a pointer, so a handle survives the round trip unchanged.
HANDLE as_handle(PipeEnd end) { return reinterpret_cast<HANDLE>(end); }
PipeEnd as_pipe_end(HANDLE h) { return reinterpret_cast<PipeEnd>(h); }

bool job_is_empty(HANDLE job) {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
    // A failed query counts as empty, which lets kill_group return instead of polling until its
    // deadline.
    if (!::QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &info, sizeof info,
                                     nullptr))
        return true;
    return info.ActiveProcesses == 0;
}

}  // namespace

std::vector<fs::path> executable_candidates(const std::optional<std::string>& channel) {
    std::vector<fs::path> out;
    // Per-user installs first: a user who installed the browser for themselves means that one.
    const auto local = env_path(L"LOCALAPPDATA");
    const auto program_files = env_path(L"ProgramFiles");
    const auto program_files_x86 = env_path(L"ProgramFiles(x86)");
    // A base folder whose variable is not set is skipped.
    auto add_installs = [&](const fs::path& tail) {
        for (const auto& base : {local, program_files, program_files_x86})
            if (base) out.push_back(*base / tail);
    };
    if (channel && *channel == "chrome") {
        add_installs(L"Google\\Chrome\\Application\\chrome.exe");
        // The registry may name a path that is already listed; duplicates are kept, and the usual
        // folders stay ahead.
        for (auto& p : app_paths(L"chrome.exe")) out.push_back(std::move(p));
    } else if (channel && *channel == "msedge") {
        add_installs(L"Microsoft\\Edge\\Application\\msedge.exe");
        for (auto& p : app_paths(L"msedge.exe")) out.push_back(std::move(p));
    } else if (!channel) {
        if (auto builds = env_path(L"CDP_BROWSERS_PATH"))
            add_builds_folder(out, *builds, kBuildLayouts);
        if (local) out.push_back(*local / L"Chromium\\Application\\chrome.exe");
    }
    return out;
}

void set_env_unless_set(std::string_view name, const fs::path& value) {
    const std::wstring wide_name = widen(name);
    // Without a buffer the call returns the size needed, at least 1 for a variable that is set,
    // even to nothing. So 0 means not set.
    if (::GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0) != 0) return;
    // Through the C runtime, which passes it on to the process environment, so that getenv
    // and GetEnvironmentVariable agree.
    ::_wputenv_s(wide_name.c_str(), value.c_str());
}

// Windows files have no execute bit to test, so being a regular file is enough.
bool is_executable_file(const fs::path& file) {
    std::error_code ec;
    return fs::is_regular_file(file, ec);
}

// Windows has no root to protect the sandbox from; an elevated browser keeps its sandbox.
bool is_running_as_root() { return false; }

Process spawn_browser(const fs::path& executable, const std::vector<std::string>& args,
                      const fs::path& log_file) {
    // Our ends are never inheritable; the browser's ends become so only for CreateProcess.
    OwnedHandle browser_reads, we_write, we_read, browser_writes;
    // CreatePipe yields the read end first, then the write end. The first pipe carries commands to
    // the browser, the second its replies.
    if (!::CreatePipe(browser_reads.out(), we_write.out(), nullptr, 0) ||
        !::CreatePipe(we_read.out(), browser_writes.out(), nullptr, 0))
        throw_system_error("cdp: cannot create the pipe to the browser");
    // The sharing flags let others read, rename or delete the log while the browser still has it
    // open.
    OwnedHandle log(::CreateFileW(log_file.c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!log) throw_system_error("cdp: cannot create " + utf8_text(log_file));
    // As standard input, NUL gives end of file at once.
    OwnedHandle nothing(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr));
    if (!nothing) throw_system_error("cdp: cannot open NUL");

    // Owned from the start, so a throw further down closes the job handle, and kill-on-close then
    // ends a browser already inside the job.
    auto native = std::make_shared<NativeProcess>();
    native->job = ::CreateJobObjectW(nullptr, nullptr);
    if (!native->job) throw_system_error("cdp: cannot create a job object for the browser");
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!::SetInformationJobObject(native->job, JobObjectExtendedLimitInformation, &limits,
                                   sizeof limits))
        throw_system_error("cdp: cannot set up the browser's job object");

    // The browser finds its pipe by these handle values; they are the same numbers in the
    // browser because inherited handles keep their values.
    std::vector<std::string> all_args = args;
    // The browser's read end comes first, its write end second, both in decimal: handles 0x1A4 and
    // 0x1B0 become "420,432".
    all_args.push_back("--remote-debugging-io-pipes=" +
                       std::to_string(reinterpret_cast<std::uintptr_t>(browser_reads.get())) + "," +
                       std::to_string(reinterpret_cast<std::uintptr_t>(browser_writes.get())));
    // CreateProcessW takes a single command line and may modify it in place, so this string must
    // stay writable.
    std::wstring command_line = widen(windows_command_line(utf8_text(executable), all_args));

    PROCESS_INFORMATION started{};
    {
        // The inner scope ends right after CreateProcess, so these handles stop being inheritable
        // before the browser is resumed.
        ChildHandles inherited(
            {browser_reads.get(), browser_writes.get(), log.get(), nothing.get()});
        STARTUPINFOEXW startup{};
        // The size of the extended structure, which EXTENDED_STARTUPINFO_PRESENT requires for the
        // attribute list to be found.
        startup.StartupInfo.cb = sizeof startup;
        startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
        startup.StartupInfo.hStdInput = nothing.get();
        startup.StartupInfo.hStdOutput = log.get();
        startup.StartupInfo.hStdError = log.get();
        startup.lpAttributeList = inherited.list();
        // Suspended until it is in the job, so that nothing it starts escapes the job.
        if (!::CreateProcessW(executable.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                              CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT |
                                  CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW,
                              nullptr, nullptr, &startup.StartupInfo, &started))
            throw_system_error("cdp: cannot start " + utf8_text(executable));
    }
    // From here native and thread own the two new handles, so the throws below close them.
    native->process = started.hProcess;
    OwnedHandle thread(started.hThread);
    if (!::AssignProcessToJobObject(native->job, started.hProcess)) {
        // Saved because the termination call may replace the last error. The browser is not in the
        // job yet, so it has to be ended directly.
        const DWORD code = ::GetLastError();
        ::TerminateProcess(started.hProcess, 1);
        throw_system_error("cdp: cannot put the browser into its job object", code);
    }
    // ResumeThread returns the previous suspend count, or -1 on failure. The browser is in the job
    // by now, so terminating the job ends it.
    if (::ResumeThread(thread.get()) == static_cast<DWORD>(-1)) {
        const DWORD code = ::GetLastError();
        ::TerminateJobObject(native->job, 1);
        throw_system_error("cdp: cannot start " + utf8_text(executable), code);
    }
    // Our two pipe ends pass to the caller, who closes them with close_fd. The browser's ends
    // close as this function returns; if its write end stayed open here, receive would not see the
    // browser's exit as end of stream.
    return Process{static_cast<int>(started.dwProcessId), as_pipe_end(we_write.release()),
                   as_pipe_end(we_read.release()), std::move(native)};
}

bool wait_exit(const Process& process, std::chrono::milliseconds timeout) {
    // A Process without native data, such as a default-constructed one, counts as exited.
    if (!process.native || !process.native->process) return true;
    // A negative count would convert to a huge wait, with -1 equal to INFINITE; clamped to 0 it
    // becomes a single check.
    const auto ms = static_cast<DWORD>(std::max<long long>(0, timeout.count()));
    return ::WaitForSingleObject(process.native->process, ms) == WAIT_OBJECT_0;
}

void kill_group(const Process& process, std::chrono::milliseconds settle) {
    if (!process.native || !process.native->job) return;
    HANDLE job = process.native->job;
    ::TerminateJobObject(job, 1);
    const auto deadline = std::chrono::steady_clock::now() + settle;
    wait_exit(process, settle);
    // The browser's own exit does not mean its children are gone, so the job's process count is
    // polled until it is 0 or the deadline passes.
    while (!job_is_empty(job) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

int current_process_id() { return static_cast<int>(::GetCurrentProcessId()); }

bool process_exists(int pid) {
    if (pid <= 0) return false;
    OwnedHandle process(
        ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid)));
    // Another user's process may refuse us; it still runs.
    if (!process) return ::GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    // A process that has ended can still be opened while someone holds a handle to it, so the exit
    // code decides.
    return ::GetExitCodeProcess(process.get(), &code) && code == STILL_ACTIVE;
}

std::string host_name() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    // Goes in as the buffer size with the terminator and comes back as the length without it,
    // which is what the view needs.
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    if (!::GetComputerNameW(name, &size)) return {};
    return narrow(std::wstring_view(name, size));
}

bool owned_by_current_user(const fs::path& entry) {
    // owner will point into descriptor, so descriptor may be freed only after the comparison.
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetNamedSecurityInfoW(entry.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                                nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    bool same = false;
    // current_user can throw. Catching it here lets the descriptor be freed and makes the answer
    // false.
    try {
        const std::vector<unsigned char> user = current_user();
        same = ::EqualSid(owner, reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid);
    } catch (const Error&) {
    }
    ::LocalFree(descriptor);
    return same;
}

fs::path make_temp_dir(std::string_view prefix) {
    OwnerOnlySecurity security(true);
    const fs::path base = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path dir = base / (widen(prefix) + unique_suffix());
        // The call fails on an existing name instead of reusing that folder. A collision leads to
        // another suffix, while a different error ends the attempts at once.
        if (::CreateDirectoryW(dir.c_str(), security.attributes())) return dir;
        if (::GetLastError() != ERROR_ALREADY_EXISTS)
            throw_system_error("cdp: cannot create a temporary folder in " + utf8_text(base));
    }
    throw Error("cdp: cannot create a temporary folder in " + utf8_text(base));
}

void write_private_file_atomically(const fs::path& file, std::string_view content) {
    OwnerOnlySecurity security(false);
    const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(L".");
    OwnedHandle out;
    fs::path temp;
    for (int attempt = 0; attempt < 100 && !out; ++attempt) {
        temp = dir / (L"." + file.filename().wstring() + L"." + unique_suffix());
        // CREATE_NEW refuses an existing name, which leads to another attempt with a new suffix.
        // Share mode 0 keeps others from opening the file until it is closed.
        out = OwnedHandle(::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, security.attributes(),
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!out && ::GetLastError() != ERROR_FILE_EXISTS)
            throw_system_error("cdp: cannot write " + utf8_text(file));
    }
    if (!out) throw Error("cdp: cannot write " + utf8_text(file));
    DWORD error = 0;
    for (std::size_t off = 0; !error && off < content.size();) {
        // Chunks of at most 1 MiB keep the count within a DWORD: 2,500,000 bytes go out as
        // 1,048,576, 1,048,576 and 402,848.
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(content.size() - off, 1 << 20));
        DWORD written = 0;
        if (!::WriteFile(out.get(), content.data() + off, chunk, &written, nullptr))
            error = ::GetLastError();
        off += written;
    }
    if (!error && !::FlushFileBuffers(out.get())) error = ::GetLastError();
    // Closed before the move, because a file opened without sharing cannot be renamed while that
    // handle is open.
    out.reset();
    // A rename keeps the temporary file's own owner-only entry; ReplaceFile would copy the
    // old file's entries over it.
    if (!error && !::MoveFileExW(temp.c_str(), file.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        error = ::GetLastError();
    if (!error) return;
    ::DeleteFileW(temp.c_str());
    // The saved code is passed explicitly, since DeleteFileW may have replaced the last error.
    throw_system_error("cdp: cannot write " + utf8_text(file), error);
}

bool send_all(PipeEnd end, const char* data, std::size_t size) {
    while (size > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1 << 20));
        DWORD written = 0;
        // A success that wrote nothing counts as failure too, since retrying it might loop
        // forever.
        if (!::WriteFile(as_handle(end), data, chunk, &written, nullptr) || written == 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

long receive(PipeEnd end, char* buffer, std::size_t size) {
    DWORD read = 0;
    // Capping the request is harmless, as receive may return fewer bytes than asked for.
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1 << 20));
    if (::ReadFile(as_handle(end), buffer, want, &read, nullptr)) return static_cast<long>(read);
    // A closed write end shows up as ERROR_BROKEN_PIPE; mapping it to 0 reports end of stream just
    // as recv does on POSIX.
    return ::GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
}

// An anonymous pipe has no shutdown. The reader wakes for certain when the browser's end
// closes, which is why the browser is always ended before its connection is shut down; the
// cancellation covers a read that some other path leaves waiting.
void shutdown_fd(PipeEnd end) {
    // With a null OVERLAPPED this cancels pending operations on the handle whichever of our
    // threads issued them.
    if (end != kNoPipe) ::CancelIoEx(as_handle(end), nullptr);
}

void close_fd(PipeEnd end) {
    if (end != kNoPipe) ::CloseHandle(as_handle(end));
}

}  // namespace tavno::cdp::detail::platform
