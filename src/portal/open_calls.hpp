#pragma once
// Every open call on "My Call List" at once: the list loaded whole by the search's own rules and
// the serials read off every card that offers "Start Work". Used after a run, to see which
// completed calls are still open, and before one, to see which rows have a call to open.

#include <set>
#include <string>

#include "jobs/config_record.hpp"
#include "portal/step_context.hpp"

namespace tavno {

// The upper-cased serials of the open calls, from the call-list address of `config`. Throws when
// the list did not visibly load to its end: a call missing from a page that is not the list says
// nothing about the call. SessionExpired and PortalUnavailable as the call list's navigation
// throws them.
std::set<std::string> open_serials_on_list(const StepContext& ctx, const ConfigRecord& config);

}  // namespace tavno
