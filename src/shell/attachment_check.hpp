#pragma once
// What is wrong with a row's attachment before a run finds out: a file that is not there, or one
// the portal takes for no PDF.

#include <array>
#include <optional>
#include <string>

#include <QString>

#include "jobs/job_record.hpp"

namespace tavno {

// The attachment members of a row, first to third.
inline constexpr std::array<const char*, 3> kAttachmentKeys{"file1", "file2", "file3"};

// "파일 없음" or "PDF 아님"; none for an empty path and for a PDF that is there.
std::optional<QString> attachment_problem(const std::string& path);

// The first of the row's attachments with a problem, as "첨부파일2: 파일 없음".
std::optional<QString> first_attachment_problem(const JobRecord& job);

}  // namespace tavno
