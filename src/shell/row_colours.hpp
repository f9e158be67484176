#pragma once
// The background a row of the job table shows, so that a long list reads at a glance: the row a
// run works on, and otherwise what the row's result says, in the fills the exported results use.

#include <optional>

#include <QColor>

#include "jobs/row_result.hpp"

namespace tavno {

// The row a run is working on, apart from every result's colour.
QColor working_row_colour();

// By the kind of the row's result: success, to check, failure, or a problem the pre-check found;
// none for a row without a result and for one the pre-check passed.
std::optional<QColor> row_colour(const RowResult& result);

}  // namespace tavno
