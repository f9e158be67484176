/*
 * Picks a row's background from its result's outcome.
 */
#include "shell/row_colours.hpp"

#include "jobs/result_tally.hpp"

namespace tavno {

QColor working_row_colour() { return {0xCF, 0xE2, 0xF3}; }

std::optional<QColor> row_colour(const RowResult& result) {
    const std::optional<std::uint32_t> fill = outcome_fill(result_outcome(result));
    if (!fill) return std::nullopt;
    // fromRgb ignores the alpha bits, so the fill is opaque.
    return QColor::fromRgb(static_cast<QRgb>(*fill));
}

}  // namespace tavno
