#include "shell/row_colours.hpp"

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "jobs/row_result.hpp"
#include "jobs/value_rules.hpp"

namespace tavno {

namespace {

// The fills of the exported workbook (Excel's own "good", "bad" and "neutral"), and a light
// orange for what a pre-check found, which no run has tried yet.
const QColor kSuccess(0xC6, 0xEF, 0xCE);
const QColor kFailure(0xFF, 0xC7, 0xCE);
const QColor kToCheck(0xFF, 0xEB, 0x9C);
const QColor kPreCheckProblem(0xFC, 0xE4, 0xD6);

bool is_pre_check_problem(const std::string& result) {
    const std::string text = trimmed(result);
    return text.starts_with(kPreCheckPrefix) && text != "점검: 통과";
}

}  // namespace

QColor working_row_colour() { return {0xCF, 0xE2, 0xF3}; }

std::optional<QColor> row_colour(const JobRecord& job) {
    if (!job.is_object() || !job.contains("result_msg")) return std::nullopt;
    const std::string result = value_text(job["result_msg"]);
    switch (result_outcome(result)) {
        case ResultOutcome::success:
            return kSuccess;
        case ResultOutcome::failure:
            return kFailure;
        case ResultOutcome::to_check:
            return kToCheck;
        case ResultOutcome::none:
            break;
    }
    if (is_pre_check_problem(result)) return kPreCheckProblem;
    return std::nullopt;
}

}  // namespace tavno
