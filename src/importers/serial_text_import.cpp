#include "serial_text_import.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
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

std::string read_file_bytes(const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         &std::fclose);
    std::string bytes;
    if (file) {
        char buffer[1 << 16];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, file.get())) bytes.append(buffer, n);
    }
    if (!file || std::ferror(file.get()))
        throw unreadable(path, std::string("파일을 읽을 수 없습니다: ") + std::strerror(errno));
    return bytes;
}

}  // namespace

SerialTextImport jobs_from_serial_text_files(const std::vector<std::string>& paths,
                                             const std::vector<JobRecord>& jobs,
                                             std::string_view default_pdf_file3) {
    SerialList serials;
    for (const std::string& path : paths) {
        std::optional<std::string> text = decode_utf8_or_cp949(read_file_bytes(path));
        if (!text) throw unreadable(path, "UTF-8도 한국어 Windows 코드(CP949)도 아닌 파일입니다.");
        serials.add_from_text(*text);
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
