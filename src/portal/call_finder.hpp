#pragma once
// Finding a call on "My Call List" by its serial: the menu that leads there, the cards in the page,
// and growing the list until the card shows or the list ends.

#include <functional>
#include <stdexcept>
#include <string>

#include "portal/step_context.hpp"

namespace tavno {

// The list, grown to its end, does not offer the call: completed already, or never there.
class CallNotListed : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The list's page as it stood just before "Start Work" was pressed: what the portal says to the
// press comes after it.
struct StartWorkPress {
    // The page's boxes so far.
    int boxes_before = 0;
    // The list document's time origin: a document with another one is the page the press led to.
    double list_origin = 0;
};

// Presses the call's "Start Work", which sends for its work form (wait_for_work_form); throws
// CallNotListed when the list does not offer it.
StartWorkPress open_job_by_serial(const StepContext& ctx, const std::string& serial);
// Grows the list by the same rules as the search until it ends; false when the attempts ran out
// first. `before_each_page` is heard before each growth, and may throw to end the loading.
bool load_whole_list(const StepContext& ctx, const std::function<void()>& before_each_page);

}  // namespace tavno
