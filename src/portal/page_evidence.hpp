#pragma once
// The page as it stood when a row failed or needed checking, kept for the technician to look at
// later. Only a convenience: whatever goes wrong here never touches the row or the run.

#include <filesystem>
#include <optional>
#include <string>

#include "portal/run_observer.hpp"
#include "portal/step_context.hpp"

namespace tavno {

// Kept where the observer says, best effort within a short time: the PNG's path when it was
// written; a failure is logged under the row's prefix and changes nothing else.
std::optional<std::filesystem::path> keep_page_evidence(const StepContext& ctx,
                                                        RunObserver& observer, const RunRow& row);

}  // namespace tavno
