#include "storage/whole_file.hpp"

#include <stdexcept>

#include <QFile>
#include <QSaveFile>

namespace tavno::storage {

namespace {

std::runtime_error file_error(std::string_view what, const QString& reason) {
    return std::runtime_error(std::string(what) + " (" + reason.toStdString() + ")");
}

}  // namespace

std::string read_whole_file(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        throw file_error("파일을 열 수 없습니다", file.errorString());
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw file_error("파일을 읽을 수 없습니다", file.errorString());
    return content.toStdString();
}

void replace_file(const std::string& path, std::string_view content, FileAccess access) {
    // QSaveFile writes a temporary file beside the target, syncs it and renames it over the
    // target only on commit; until then the old file stays whole. It writes through a symbolic
    // link to the file the link names, as an in-place write would.
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly))
        throw file_error("파일을 저장할 수 없습니다", file.errorString());
    if (access == FileAccess::owner_only &&
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw file_error("파일 권한을 설정할 수 없습니다", file.errorString());
    const auto size = static_cast<qint64>(content.size());
    if (file.write(content.data(), size) != size || !file.commit())
        throw file_error("파일을 저장할 수 없습니다", file.errorString());
}

}  // namespace tavno::storage
