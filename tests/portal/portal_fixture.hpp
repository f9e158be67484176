#pragma once
// The automation against the test portal in headless Chromium: every log line and result kept,
// the session file in a folder of its own.

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "portal/run_row.hpp"
#include "portal/tavno_automation.hpp"
#include "portal_site.hpp"

namespace tavno::testing {

// The rows as a run hands them to the portal, each normalized: a row's index in the run is its
// index in `jobs`.
std::vector<RunRow> run_rows(const std::vector<JobRecord>& jobs);

struct ReportedResult {
    int row_index;
    // Whether the portal took the row: a success, one that asks for a check included.
    bool ok;
    // The result's words, as the table shows them.
    std::string message;
    RowResult result;
};

// Keeps every result a run reports, for the fixture's results().
class KeptResults : public RunObserver {
  public:
    void row_started(const RunRow&) override {}
    void row_finished(const RunRow& row, const RowResult& result) override;
    std::optional<std::filesystem::path> evidence_path(const RunRow&) override {
        return std::nullopt;
    }
    std::vector<ReportedResult> results() const;

  private:
    mutable std::mutex mutex_;
    std::vector<ReportedResult> results_;
};

class PortalFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    ConfigRecord config() const;
    std::unique_ptr<TavnoAutomation> make_automation();

    // Plays the user who finishes the login in the opened browser.
    void finish_login_by_hand(TavnoAutomation& automation);
    // The login a run needs: the browser opened, the user's part played, the session saved. The
    // page keeps the time limit of these settings for the runs that follow.
    void log_in(const ConfigRecord& settings);
    void log_in() { log_in(config()); }

    std::vector<std::string> log_lines() const;
    bool logged(const std::string& line) const;
    bool logged_starting(const std::string& start) const;
    // Waits until a line that starts with `start` has been logged.
    bool wait_for_line(const std::string& start,
                       std::chrono::milliseconds limit = std::chrono::seconds(60)) const;
    std::vector<ReportedResult> results() const;
    // The latest result of each row, the row's text as the window would show it.
    std::map<int, ReportedResult> latest_results() const;
    // Browsers and their temporary profiles that belong to this test process.
    static int running_browsers();
    static int browser_profiles_left();

    PortalSite site;
    std::unique_ptr<TavnoAutomation> automation;
    RunControl control;
    // Hand it to a run whose results the test reads through results().
    KeptResults kept;
    std::filesystem::path work_dir;

  private:
    std::filesystem::path previous_dir_;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace tavno::testing
