#include "storage/owner_only_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
// After windows.h, whose types they use.
#include <sddl.h>
#else
#include <unistd.h>
#endif

#include "jobs/utf8_path.hpp"

namespace tavno::storage {

namespace {

std::runtime_error system_error(std::string_view what, const std::filesystem::path& path,
                                int error) {
    return std::runtime_error(std::string(what) + ": " + utf8_text(path) + " (" +
                              std::strerror(error) + ")");
}

#if defined(_WIN32)
// An access list with one entry, full access for the user this program runs as, shielded from
// the entries of the folder above; a folder's is inherited by everything made inside it. The
// run's record, log, workbook and page captures are the owner's alone from the start.
class OwnerOnlyAccess {
  public:
    OwnerOnlyAccess(bool folder, std::string_view what, const std::filesystem::path& path) {
        HANDLE token = nullptr;
        DWORD size = 0;
        std::string user;
        if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
            ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
            user.resize(size);
            if (!::GetTokenInformation(token, TokenUser, user.data(), size, &size)) user.clear();
            ::CloseHandle(token);
        }
        wchar_t* sid = nullptr;
        if (user.empty() || !::ConvertSidToStringSidW(
                                reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid, &sid))
            throw std::runtime_error(std::string(what) + ": " + utf8_text(path) +
                                     " (현재 사용자를 알 수 없습니다)");
        const std::wstring list =
            std::wstring(L"D:P(A;") + (folder ? L"OICI" : L"") + L";FA;;;" + sid + L")";
        ::LocalFree(sid);
        if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(
                list.c_str(), SDDL_REVISION_1, &attributes_.lpSecurityDescriptor, nullptr))
            throw std::runtime_error(std::string(what) + ": " + utf8_text(path) +
                                     " (접근 권한을 정할 수 없습니다)");
    }
    OwnerOnlyAccess(const OwnerOnlyAccess&) = delete;
    OwnerOnlyAccess& operator=(const OwnerOnlyAccess&) = delete;
    ~OwnerOnlyAccess() { ::LocalFree(attributes_.lpSecurityDescriptor); }

    SECURITY_ATTRIBUTES* attributes() { return &attributes_; }

  private:
    SECURITY_ATTRIBUTES attributes_{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
};

// The C library's number for what Windows said, for the same messages as elsewhere.
int errno_of(DWORD error) {
    switch (error) {
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
            return EACCES;
        default:
            return EIO;
    }
}

bool make_owner_only_folder(const std::filesystem::path& folder) {
    OwnerOnlyAccess access(true, "폴더를 만들 수 없습니다", folder);
    if (::CreateDirectoryW(folder.c_str(), access.attributes())) return true;
    const int error = errno_of(::GetLastError());
    if (error == EEXIST) return false;
    throw system_error("폴더를 만들 수 없습니다", folder, error);
}

// Given its own access list as well, not only its folder's: what is inherited can be changed
// by whoever may change the folder, and Wine, where this is tried, inherits nothing.
int open_file(const std::filesystem::path& path, bool must_be_new) {
    OwnerOnlyAccess access(false, "파일을 만들 수 없습니다", path);
    const HANDLE file =
        ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, access.attributes(),
                      must_be_new ? CREATE_NEW : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        errno = errno_of(::GetLastError());
        return -1;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_APPEND | _O_BINARY);
    if (fd < 0) ::CloseHandle(file);
    return fd;
}
int write_some(int fd, const char* bytes, std::size_t size) {
    return ::_write(fd, bytes, static_cast<unsigned>(std::min<std::size_t>(size, 1 << 30)));
}
int sync_file(int fd) { return ::_commit(fd); }
int close_file(int fd) { return ::_close(fd); }
#else
int open_file(const std::filesystem::path& path, bool must_be_new) {
    // O_NOFOLLOW: a link placed where the file goes must not redirect what is written.
    const int flags =
        O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (must_be_new ? O_EXCL : 0);
    const int fd = ::open(path.c_str(), flags, S_IRUSR | S_IWUSR);
    if (fd >= 0 && !must_be_new && ::fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}
ssize_t write_some(int fd, const char* bytes, std::size_t size) { return ::write(fd, bytes, size); }
int sync_file(int fd) { return ::fsync(fd); }
int close_file(int fd) { return ::close(fd); }
#endif

}  // namespace

int write_all(int fd, std::string_view bytes) noexcept {
    while (!bytes.empty()) {
        const auto written = write_some(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return errno;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

bool create_owner_only_folder(const std::filesystem::path& folder) {
#if defined(_WIN32)
    return make_owner_only_folder(folder);
#else
    // The mode is given to mkdir itself: narrowing it afterwards would leave a moment in which
    // others could enter and hold the folder open.
    const int made = ::mkdir(folder.c_str(), S_IRWXU);
    if (made == 0) return true;
    if (errno == EEXIST) return false;
    throw system_error("폴더를 만들 수 없습니다", folder, errno);
#endif
}

void sync_folder([[maybe_unused]] const std::filesystem::path& folder) {
#if !defined(_WIN32)
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw system_error("폴더를 열 수 없습니다", folder, errno);
    const int synced = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (synced != 0) throw system_error("폴더를 디스크에 기록할 수 없습니다", folder, error);
#endif
}

OwnerOnlyFile::OwnerOnlyFile(const std::filesystem::path& path, Open how)
    : fd_(open_file(path, how == Open::create_new)) {
    if (fd_ < 0) throw system_error("파일을 만들 수 없습니다", path, errno);
}

OwnerOnlyFile::OwnerOnlyFile(OwnerOnlyFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

OwnerOnlyFile& OwnerOnlyFile::operator=(OwnerOnlyFile&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

OwnerOnlyFile::~OwnerOnlyFile() { close(); }

void OwnerOnlyFile::close() noexcept {
    if (fd_ >= 0) close_file(fd_);
    fd_ = -1;
}

void OwnerOnlyFile::append(std::string_view bytes) {
    if (const int error = write_all(fd_, bytes))
        throw std::runtime_error(std::string("파일에 쓸 수 없습니다 (") + std::strerror(error) +
                                 ")");
}

void OwnerOnlyFile::sync() {
    if (sync_file(fd_) != 0)
        throw std::runtime_error(std::string("파일을 디스크에 기록할 수 없습니다 (") +
                                 std::strerror(errno) + ")");
}

}  // namespace tavno::storage
