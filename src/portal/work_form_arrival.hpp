#pragma once
// After "Start Work" the portal's work form comes as a page of its own, which a slow portal may
// send long after the press: the form is filled only once it is there, so that no field is passed
// over as missing from a page that was still on its way.

#include <stdexcept>

#include "browser/locator.hpp"
#include "portal/call_finder.hpp"
#include "portal/step_context.hpp"

namespace tavno {

// Waits, up to the page's time limit for a navigation, for a page that has finished loading and
// holds the work form; returns the form's first element, the one a layer over the form would
// cover. Throws PortalUnavailable when the portal answered with its error page or did not bring the
// form in time: nothing of the row is saved yet, so the row may be tried again from the list.
// Throws SessionExpired when the portal showed its login form instead, and CallNotOpened when the
// portal said in a box or on the page it led to that the call cannot be opened.
cdp::Locator wait_for_work_form(const StepContext& ctx, const StartWorkPress& press);

// The portal's own words why a call cannot be opened ("포털: 이미 처리된 접수입니다"): its
// decision, so the call is not searched again.
struct CallNotOpened : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace tavno
