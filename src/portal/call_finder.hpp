#pragma once
// Finding a call on "My Call List" by its serial: the menu that leads there, the cards in the page,
// and growing the list until the card shows or the list ends.

#include <string>

#include "portal/step_context.hpp"

namespace tavno {

// Presses the call's "Start Work", which sends for its work form (wait_for_work_form); throws when
// the list does not offer it.
void open_job_by_serial(const StepContext& ctx, const std::string& serial);
// Grows the list by the same rules as the search until it ends; false when the attempts ran out
// first.
bool load_whole_list(const StepContext& ctx);

}  // namespace tavno
