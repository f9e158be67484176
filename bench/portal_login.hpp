#pragma once
// The settings the benchmarks run with against the test portal, and the user's part of the login
// played in the browser the automation opened, the session saved as the user saves it.

#include "jobs/config_record.hpp"
#include "portal/tavno_automation.hpp"
#include "portal_site.hpp"

namespace tavno::bench {

// The program's own default time limit: the one a select that matches only by value meets.
ConfigRecord portal_settings(const testing::PortalSite& site);
void log_in_and_save_session(TavnoAutomation& automation, const ConfigRecord& settings);

}  // namespace tavno::bench
