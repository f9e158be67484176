/*
 * Opens a zip archive through libzip and streams single parts out of it, turning failures into
 * WorkbookError. The constructor either leaves an open archive or throws, so the other methods
 * need no check for one. Reading bounds the output twice, first by the size the archive states and
 * then by the bytes actually inflated.
 */
#include "zip_package.hpp"

#include <filesystem>
#include <memory>

#include <zip.h>

#include "importers/workbook_error.hpp"

namespace tavno {

namespace {

std::string libzip_reason(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // The message is copied because it may belong to the error object, which is released next.
    std::string reason = zip_error_strerror(&error);
    zip_error_fini(&error);
    return reason;
}

std::string too_large(const std::string& part, std::uint64_t limit) {
    return part + " 부분의 압축을 풀면 " + std::to_string(limit >> 20) +
           " MB를 넘습니다. 손상되었거나 악의적으로 만든 파일일 수 있습니다.";
}

}  // namespace

ZipPackage::ZipPackage(const std::string& path, std::uint64_t max_part_bytes)
    : max_part_bytes_(max_part_bytes) {
    // A named pipe or a device would block the window in open() or never end.
    std::error_code ignored;
    // A path that does not exist passes this check, so that zip_open can report the reason.
    const auto status = std::filesystem::status(path, ignored);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        throw WorkbookError("파일을 열 수 없습니다: " + path + " (일반 파일이 아닙니다)");
    int code = 0;
    archive_ = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (archive_) return;
    switch (code) {
        case ZIP_ER_NOZIP:
        case ZIP_ER_INCONS:
            throw WorkbookError("엑셀 통합문서(.xlsx, .xlsm) 형식이 아닙니다: " + path);
        default:
            throw WorkbookError("파일을 열 수 없습니다: " + path + " (" + libzip_reason(code) +
                                ")");
    }
}

// Discarding closes the archive without writing anything back.
ZipPackage::~ZipPackage() { zip_discard(archive_); }

bool ZipPackage::contains(const std::string& part) const {
    return zip_name_locate(archive_, part.c_str(), ZIP_FL_NOCASE) >= 0;
}

void ZipPackage::read(const std::string& part,
                      const std::function<void(std::string_view)>& on_chunk) const {
    const zip_int64_t index = zip_name_locate(archive_, part.c_str(), ZIP_FL_NOCASE);
    if (index < 0) throw WorkbookError("통합문서에 " + part + " 부분이 없습니다.");
    zip_stat_t stat;
    // When a size is recorded, an oversized part is refused here before any of it is inflated.
    if (zip_stat_index(archive_, index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) &&
        stat.size > max_part_bytes_)
        throw WorkbookError(too_large(part, max_part_bytes_));

    // The smart pointer closes the entry even when on_chunk throws, as the XML parser's callback
    // does on bad input.
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zip_fopen_index(archive_, index, 0),
                                                           &zip_fclose);
    if (!file) throw WorkbookError(part + " 부분을 열 수 없습니다: " + zip_strerror(archive_));
    // The size in the header is only a claim; count what really comes out.
    std::uint64_t total = 0;
    char buffer[1 << 16];
    while (true) {
        const zip_int64_t n = zip_fread(file.get(), buffer, sizeof buffer);
        if (n < 0)
            throw WorkbookError(part + " 부분이 손상되었습니다: " + zip_file_strerror(file.get()));
        if (n == 0) break;
        total += static_cast<std::uint64_t>(n);
        // Checked before the chunk is handed over, so on_chunk never receives bytes past the
        // limit; a part of exactly the limit passes.
        if (total > max_part_bytes_) throw WorkbookError(too_large(part, max_part_bytes_));
        on_chunk(std::string_view(buffer, static_cast<size_t>(n)));
    }
}

}  // namespace tavno
