#include "serial_text_import.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include <nlohmann/json.hpp>

#include "importers/jobs_by_serial.hpp"
#include "importers/text_decoding.hpp"
#include "jobs/refusal.hpp"
#include "jobs/serial_tokens.hpp"

namespace tavno {

namespace {

Refusal unreadable(const std::string& path, const std::string& reason) {
    return Refusal(Refusal::Kind::error, "TXT 시리얼 불러오기 실패", path + "\n" + reason);
}

Refusal too_large(const std::string& path) {
    return unreadable(path, "파일이 64 MB보다 큽니다. 시리얼 목록 파일로 보기에는 너무 큽니다.");
}

std::string read_file_bytes(const std::string& path) {
    // Checked before anything is read: a named pipe or a device would block the window or
    // never end, and a huge file would be read whole only to be refused.
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        throw unreadable(path, "파일을 읽을 수 없습니다: 일반 파일이 아닙니다.");
    if (std::filesystem::is_regular_file(status) &&
        std::filesystem::file_size(path, error) > kMaxSerialTextBytes && !error)
        throw too_large(path);

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         &std::fclose);
    std::string bytes;
    if (file) {
        // The size may have grown since it was checked.
        char buffer[1 << 16];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, file.get())) {
            bytes.append(buffer, n);
            if (bytes.size() > kMaxSerialTextBytes) throw too_large(path);
        }
    }
    if (!file || std::ferror(file.get()))
        throw unreadable(path, std::string("파일을 읽을 수 없습니다: ") + std::strerror(errno));
    return bytes;
}

// Taken a block of whole lines at a time (no serial spans a line break), so that a file of
// millions of serials is refused before it has built millions of strings.
void add_serials(SerialList& serials, std::string_view text, const std::string& path) {
    constexpr size_t block_bytes = 1 << 16;
    while (!text.empty()) {
        const size_t line_end = text.find('\n', std::min(block_bytes, text.size() - 1));
        const size_t block = line_end == std::string_view::npos ? text.size() : line_end + 1;
        serials.add_from_text(text.substr(0, block));
        text.remove_prefix(block);
        if (serials.serials().size() > kMaxJobs)
            throw unreadable(path,
                             "시리얼이 100,000개를 넘습니다. 한 번에 불러올 수 있는 작업은 "
                             "100,000건까지입니다.");
    }
}

}  // namespace

SerialTextImport jobs_from_serial_text_files(const std::vector<std::string>& paths,
                                             const std::vector<JobRecord>& jobs,
                                             std::string_view default_pdf_file3) {
    SerialList serials;
    for (const std::string& path : paths) {
        std::optional<std::string> text = decode_utf8_or_cp949(read_file_bytes(path));
        if (!text) throw unreadable(path, "UTF-8도 한국어 Windows 코드(CP949)도 아닌 파일입니다.");
        add_serials(serials, *text, path);
    }

    const JobsBySerial known(jobs, default_pdf_file3);
    SerialTextImport result{{}, paths.size(), serials.serials().size()};
    result.jobs.reserve(serials.serials().size());
    for (const std::string& serial : serials.serials())
        result.jobs.push_back(known.job_for(serial));
    return result;
}

std::string serial_text_import_log_line(const SerialTextImport& r) {
    return "TXT 시리얼 불러오기 완료(선택): 파일 " + std::to_string(r.file_count) + "개 / 시리얼 " +
           std::to_string(r.serial_count) + "개";
}

}  // namespace tavno
