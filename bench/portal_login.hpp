#pragma once
// The settings the benchmarks run with against the test portal, the user's part of the login
// played in the browser the automation opened, the session saved as the user saves it, and the
// rows handed to the portal as a run hands them.

#include <vector>

#include "jobs/config_record.hpp"
#include "portal/run_row.hpp"
#include "portal/tavno_automation.hpp"
#include "portal_site.hpp"

namespace tavno::bench {

// The program's own default time limit: the one a select that matches only by value meets.
ConfigRecord portal_settings(const testing::PortalSite& site);
void log_in_and_save_session(TavnoAutomation& automation, const ConfigRecord& settings);
// Each normalized, their identities 1, 2, … in order.
std::vector<RunRow> run_rows(const std::vector<JobRecord>& jobs);

}  // namespace tavno::bench
