/*
 * Prepares what a benchmark needs before it runs: settings pointing at the test portal, a browser
 * logged in with them and its session saved, and job records turned into run rows through one
 * temporary list.
 */
#include "portal_login.hpp"

#include <nlohmann/json.hpp>

#include "browser/cdp.hpp"

namespace tavno::bench {

ConfigRecord portal_settings(const testing::PortalSite& site) {
    return {{"login_id", "tech01"},
            {"login_password", "bench"},
            {"login_url", site.login_url()},
            {"call_list_url", site.call_list_url()},
            {"slow_mo_ms", 0},
            {"default_timeout_ms", 15000},
            {"headless", true},
            {"dry_run", true}};
}

void log_in_and_save_session(TavnoAutomation& automation, const ConfigRecord& settings) {
    automation.prepare_login_page_and_fill_credentials(settings);
    cdp::Page* page = automation.open_page();
    page->locator("button[type=submit]").click();
    page->locator("a:has-text(\"My Call List\")").first().click();
    automation.save_session_state();
}

std::vector<RunRow> run_rows(const std::vector<JobRecord>& jobs) {
    JobList table;
    std::vector<std::size_t> positions;
    for (const JobRecord& row : jobs) {
        // Taken before the push, so it is the index the row is about to get: 0, 1, 2 for three
        // rows.
        positions.push_back(table.size());
        table.push_back(normalize_job(row));
    }
    return run_rows_of(table, positions);
}

}  // namespace tavno::bench
