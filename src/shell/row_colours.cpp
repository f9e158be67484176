#include "shell/row_colours.hpp"

namespace tavno {

namespace {

// The fills of the exported workbook (Excel's own "good", "bad" and "neutral"), and a light
// orange for what a pre-check found, which no run has tried yet.
const QColor kSuccess(0xC6, 0xEF, 0xCE);
const QColor kFailure(0xFF, 0xC7, 0xCE);
const QColor kToCheck(0xFF, 0xEB, 0x9C);
const QColor kPreCheckProblem(0xFC, 0xE4, 0xD6);

}  // namespace

QColor working_row_colour() { return {0xCF, 0xE2, 0xF3}; }

std::optional<QColor> row_colour(const RowResult& result) {
    switch (result_outcome(result)) {
        case ResultOutcome::success:
            return kSuccess;
        case ResultOutcome::failure:
            return kFailure;
        case ResultOutcome::to_check:
            return kToCheck;
        case ResultOutcome::pre_check_problem:
            return kPreCheckProblem;
        case ResultOutcome::none:
            break;
    }
    return std::nullopt;
}

}  // namespace tavno
