/*
 * Tells why a job's attachment cannot be used: the path is no existing file, or its suffix is not
 * pdf in any letter case. The contents are not read. A blank path is no problem, and the first
 * problem in key order is reported.
 */
#include "shell/attachment_check.hpp"

#include <QFileInfo>

#include <nlohmann/json.hpp>

#include "jobs/value_rules.hpp"

namespace tavno {

std::optional<QString> attachment_problem(const std::string& path) {
    const std::string trimmed_path = trimmed(path);
    if (trimmed_path.empty()) return std::nullopt;
    const QFileInfo file(QString::fromStdString(trimmed_path));
    if (!file.isFile()) return QStringLiteral("파일 없음");
    if (file.suffix().compare(QStringLiteral("pdf"), Qt::CaseInsensitive) != 0)
        return QStringLiteral("PDF 아님");
    return std::nullopt;
}

std::optional<QString> first_attachment_problem(const JobRecord& job) {
    if (!job.is_object()) return std::nullopt;
    int number = 0;
    for (const char* key : kAttachmentKeys) {
        // Counted before a missing key is skipped, so the second attachment is called number 2
        // even when the first is absent.
        ++number;
        if (!job.contains(key)) continue;
        if (const auto problem = attachment_problem(value_text(job[key])))
            return QStringLiteral("첨부파일%1: %2").arg(number).arg(*problem);
    }
    return std::nullopt;
}

}  // namespace tavno
