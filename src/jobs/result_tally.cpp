#include "jobs/result_tally.hpp"

namespace tavno {

namespace {

std::size_t slot(ResultOutcome outcome) { return static_cast<std::size_t>(outcome); }

}  // namespace

void OutcomeTally::add(const RowResult& result) { ++counts_[slot(result_outcome(result))]; }

void OutcomeTally::remove(const RowResult& result) { --counts_[slot(result_outcome(result))]; }

int OutcomeTally::operator[](ResultOutcome outcome) const { return counts_[slot(outcome)]; }

OutcomeTally tally_of(const std::vector<RowResult>& results) {
    OutcomeTally tally;
    for (const RowResult& result : results) tally.add(result);
    return tally;
}

std::optional<std::uint32_t> outcome_fill(ResultOutcome outcome) {
    // Excel's own "good", "bad" and "neutral" fills, which office users already read that way, and
    // a light orange for what a pre-check found, which no run has tried yet.
    switch (outcome) {
        case ResultOutcome::success:
            return 0xC6EFCE;
        case ResultOutcome::failure:
            return 0xFFC7CE;
        case ResultOutcome::to_check:
            return 0xFFEB9C;
        case ResultOutcome::pre_check_problem:
            return 0xFCE4D6;
        case ResultOutcome::none:
        case ResultOutcome::pre_check_passed:
            break;
    }
    return std::nullopt;
}

}  // namespace tavno
