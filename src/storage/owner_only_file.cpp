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
#include <direct.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace tavno::storage {

namespace {

std::string utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

std::runtime_error system_error(std::string_view what, const std::filesystem::path& path,
                                int error) {
    return std::runtime_error(std::string(what) + ": " + utf8(path) + " (" + std::strerror(error) +
                              ")");
}

#if defined(_WIN32)
int open_file(const std::filesystem::path& path, bool must_be_new) {
    const int flags =
        _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT | (must_be_new ? _O_EXCL : 0);
    return ::_wopen(path.c_str(), flags, _S_IREAD | _S_IWRITE);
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
    const int made = ::_wmkdir(folder.c_str());
#else
    // The mode is given to mkdir itself: narrowing it afterwards would leave a moment in which
    // others could enter and hold the folder open.
    const int made = ::mkdir(folder.c_str(), S_IRWXU);
#endif
    if (made == 0) return true;
    if (errno == EEXIST) return false;
    throw system_error("폴더를 만들 수 없습니다", folder, errno);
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
