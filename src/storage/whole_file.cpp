#include "storage/whole_file.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include <QFile>
#include <QSaveFile>

#include "jobs/utf8_path.hpp"
#include "storage/owner_only_file.hpp"

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace tavno::storage {

namespace {

std::runtime_error file_error(std::string_view what, const QString& reason) {
    return std::runtime_error(std::string(what) + " (" + reason.toStdString() + ")");
}

std::string size_text(std::size_t bytes) {
    return bytes >= (std::size_t{1} << 20) ? std::to_string(bytes >> 20) + " MB"
                                           : std::to_string(bytes >> 10) + " KB";
}

std::runtime_error too_large(std::size_t max_bytes) {
    return std::runtime_error("파일이 너무 큽니다 (" + size_text(max_bytes) + " 초과)");
}

void replace_through_qt(const std::string& path, std::string_view content, FileAccess access) {
    // QSaveFile writes a temporary file beside the target, syncs it and renames it over the
    // target only on commit; until then the old file stays whole. It writes through a symbolic
    // link to the file the link names, as an in-place write would.
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly))
        throw file_error("파일을 저장할 수 없습니다", file.errorString());
    // Only where the owner-only creation below is not available.
    if (access == FileAccess::owner_only &&
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw file_error("파일 권한을 설정할 수 없습니다", file.errorString());
    const auto size = static_cast<qint64>(content.size());
    if (file.write(content.data(), size) != size || !file.commit())
        throw file_error("파일을 저장할 수 없습니다", file.errorString());
}

#if !defined(_WIN32)
std::runtime_error system_error(std::string_view what, int error) {
    return std::runtime_error(std::string(what) + " (" + std::strerror(error) + ")");
}

// QSaveFile creates its temporary file with the usual permissions, or copies those of the file
// it replaces, and only then could they be narrowed: another user could open it in between
// and read what is written later. mkstemp creates it 0600 from the start.
void replace_owner_only(const std::string& path, std::string_view content) {
    std::filesystem::path target(path);
    std::error_code ignored;
    if (std::filesystem::is_symlink(target, ignored)) {
        const auto named = std::filesystem::canonical(target, ignored);
        if (!ignored) target = named;
    }
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    std::string temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) throw system_error("파일을 저장할 수 없습니다", errno);
    int error = write_all(fd, content);
    if (!error && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && !error) error = errno;
    if (!error && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
    if (!error) return;
    ::unlink(temporary.c_str());
    throw system_error("파일을 저장할 수 없습니다", error);
}
#endif

}  // namespace

std::string read_whole_file(const std::string& path, std::size_t max_bytes) {
    std::error_code error;
    const auto status = std::filesystem::status(path_from_utf8(path), error);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        throw std::runtime_error("파일을 읽을 수 없습니다 (일반 파일이 아닙니다)");
    if (std::filesystem::is_regular_file(status) &&
        std::filesystem::file_size(path_from_utf8(path), error) > max_bytes && !error)
        throw too_large(max_bytes);

    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        throw file_error("파일을 열 수 없습니다", file.errorString());
    std::string content;
    char buffer[1 << 16];
    while (const qint64 n = file.read(buffer, sizeof buffer)) {
        if (n < 0) throw file_error("파일을 읽을 수 없습니다", file.errorString());
        content.append(buffer, static_cast<std::size_t>(n));
        // The size may have grown since it was checked.
        if (content.size() > max_bytes) throw too_large(max_bytes);
    }
    return content;
}

void replace_file(const std::string& path, std::string_view content, FileAccess access) {
#if !defined(_WIN32)
    if (access == FileAccess::owner_only) return replace_owner_only(path, content);
#endif
    replace_through_qt(path, content, access);
}

}  // namespace tavno::storage
