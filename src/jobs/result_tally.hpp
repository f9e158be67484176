#pragma once
// Every count of rows by what their results come to — the run band while a run goes on and at its
// end, the notice of the end, the export's summary line — and the fill each outcome shows in the
// table and in the exported workbook. All of them read result_outcome through this one tally, so
// that no two places count a row differently and a new outcome needs no table resized by hand.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "jobs/row_result.hpp"

namespace tavno {

class OutcomeTally {
  public:
    void add(const RowResult& result);
    void remove(const RowResult& result);
    int operator[](ResultOutcome outcome) const;
    bool operator==(const OutcomeTally&) const = default;

  private:
    std::array<int, kOutcomeCount> counts_{};
};

OutcomeTally tally_of(const std::vector<RowResult>& results);

// The fill of a row with this outcome, as 0xRRGGBB; none where the row stays plain.
std::optional<std::uint32_t> outcome_fill(ResultOutcome outcome);

}  // namespace tavno
