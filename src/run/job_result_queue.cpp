#include "run/job_result_queue.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "jobs/value_rules.hpp"

namespace tavno {

namespace {

std::string result_text(bool ok, const std::string& message) {
    if (message.empty()) return ok ? "성공" : "실패";
    return trimmed(message);
}

std::string serial_of(const JobRecord& row) {
    return row.contains("serial_no") ? trimmed(value_text(row["serial_no"])) : std::string();
}

}  // namespace

void JobResultQueue::put(const RunRow& row, bool ok, const std::string& message) {
    results_.put(Result{0, ok, message, row});
}

void JobResultQueue::put(int row_index, bool ok, const std::string& message) {
    results_.put(Result{row_index, ok, message, std::nullopt});
}

std::optional<JobResultQueue::ChangedRows> JobResultQueue::apply_to(JobList& jobs,
                                                                    const Normalize& normalize,
                                                                    const Log& log) {
    std::optional<ChangedRows> changed;
    while (auto result = results_.try_take()) {
        const std::string text = result_text(result->ok, result->message);
        std::optional<size_t> position;
        if (!result->row) {
            if (result->row_index >= 0 && result->row_index < static_cast<int>(jobs.size()))
                position = static_cast<size_t>(result->row_index);
        } else if (!(position = jobs.position_of(result->row->id))) {
            log("시리얼 " + result->row->serial + " 결과: " + text +
                " (실행 중 행이 삭제되어 표에 쓰지 않음)");
        }
        if (!position) continue;
        JobRecord& row = jobs[*position];
        // Normalizing keeps the serial's text, so the row is compared before it is touched.
        if (result->row && serial_of(row) != result->row->serial) {
            log("시리얼 " + result->row->serial + " 결과: " + text +
                " (실행 중 행의 시리얼이 바뀌어 표에 쓰지 않음)");
            continue;
        }
        normalize(row);
        row["result_msg"] = text;
        if (!changed) changed = ChangedRows{*position, *position};
        changed->first = std::min(changed->first, *position);
        changed->last = std::max(changed->last, *position);
    }
    return changed;
}

}  // namespace tavno
