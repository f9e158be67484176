#pragma once
// The call list as the place every row starts from, and a page of the portal told from an error
// page: a row never searches for its call on a page the portal did not answer with.

#include <string>

#include "portal/step_context.hpp"

namespace tavno {

// Throws PortalUnavailable when the page shown is an error page: one the portal answered with an
// HTTP status of 500 or above, or the browser's own page for a connection that failed.
void ensure_portal_answered(const StepContext& ctx);
// Goes to the call-list address and logs it. Throws PortalUnavailable when the portal does not
// answer, SessionExpired when it shows its login form instead.
void go_to_call_list(const StepContext& ctx, const std::string& call_list_url);
// Leaves a page that shows the portal's menu as it is (the row opens the list through the menu);
// any other page, an error page or one the last row left half-loaded, for the call list.
void start_from_call_list(const StepContext& ctx, const std::string& call_list_url);
// Whether the list visibly loaded: the portal answered, its menu is there and so is the list
// itself (a card offering "Start Work", or the element that holds the cards).
bool call_list_shown(const StepContext& ctx);

}  // namespace tavno
