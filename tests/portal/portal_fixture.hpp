#pragma once
// The automation against the test portal in headless Chromium: every log line and result kept,
// the session file in a folder of its own.

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "portal/tavno_automation.hpp"
#include "portal_site.hpp"

namespace tavno::testing {

struct ReportedResult {
    int row_index;
    bool ok;
    std::string message;
};

class PortalFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    ConfigRecord config() const;
    std::unique_ptr<TavnoAutomation> make_automation();

    // Plays the user who finishes the login in the opened browser.
    void finish_login_by_hand(TavnoAutomation& automation);

    std::vector<std::string> log_lines() const;
    bool logged(const std::string& line) const;
    std::vector<ReportedResult> results() const;
    static int running_browsers();

    PortalSite site;
    std::unique_ptr<TavnoAutomation> automation;
    RunControl control;
    std::filesystem::path work_dir;

  private:
    std::filesystem::path previous_dir_;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    std::vector<ReportedResult> results_;
};

}  // namespace tavno::testing
