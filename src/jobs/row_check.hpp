#pragma once
// What would trouble a row before the portal is ever asked: times the form cannot take, meters
// that are not whole numbers, attachments that are missing or not PDF files, a visit type the
// form does not offer, a serial that another row holds too. Read-only; each problem is one short
// Korean text, in the order of the form.

#include <cstddef>
#include <string>
#include <vector>

#include "jobs/job_record.hpp"

namespace tavno {

// The problems of one normalized row that need no portal to see, in the order the form is
// filled: "작업시작: 시:분 형식이 아님 (25:00)". Empty when there is none. Reads the attachments'
// first bytes.
std::vector<std::string> row_problems(const JobRecord& job);

// For each row of the table, the positions of the other rows that hold the same serial (trimmed,
// letters compared in upper case); empty for a row without a serial.
std::vector<std::vector<std::size_t>> rows_with_same_serial(const std::vector<JobRecord>& table);

// "같은 시리얼이 3, 7행에도 있음", the rows numbered as the table shows them.
std::string same_serial_problem(const std::vector<std::size_t>& positions);

}  // namespace tavno
