#include "portal_fixture.hpp"

#include <unistd.h>

#include <algorithm>

#include "browser/cdp.hpp"
#include "test_support.hpp"

namespace tavno::testing {

namespace {

// Chromium's crash handler and profile helpers write below HOME and XDG folders.
class QuietHome : public ::testing::Environment {
  public:
    void SetUp() override {
        home_ = std::filesystem::temp_directory_path() /
                ("tavno-portal-home-" + std::to_string(::getpid()));
        std::filesystem::create_directories(home_);
        for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
            ::setenv(variable, home_.c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(home_); }

  private:
    std::filesystem::path home_;
};

const auto* const quiet_home = ::testing::AddGlobalTestEnvironment(new QuietHome);

}  // namespace

void PortalFixture::SetUp() {
    site.start();
    previous_dir_ = std::filesystem::current_path();
    work_dir = std::filesystem::temp_directory_path() /
               ("tavno-portal-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(work_dir);
    std::filesystem::create_directories(work_dir);
    std::filesystem::current_path(work_dir);
    automation = make_automation();
}

void PortalFixture::TearDown() {
    automation.reset();
    std::filesystem::current_path(previous_dir_);
    std::filesystem::remove_all(work_dir);
    EXPECT_EQ(running_browsers(), 0) << "a browser outlived its automation";
}

ConfigRecord PortalFixture::config() const {
    return {{"login_id", "tech01"},
            {"login_password", "s3cret-비번"},
            {"login_url", site.login_url()},
            {"call_list_url", site.call_list_url()},
            {"slow_mo_ms", 0},
            {"default_timeout_ms", 5000},
            {"headless", true},
            {"dry_run", true}};
}

std::unique_ptr<TavnoAutomation> PortalFixture::make_automation() {
    return std::make_unique<TavnoAutomation>(
        [this](const std::string& line) {
            std::lock_guard lock(mutex_);
            lines_.push_back(line);
        },
        [this](int row, bool ok, const std::string& message) {
            std::lock_guard lock(mutex_);
            results_.push_back({row, ok, message});
        });
}

void PortalFixture::finish_login_by_hand(TavnoAutomation& automation) {
    cdp::Page* page = automation.open_page();
    ASSERT_NE(page, nullptr);
    page->locator("button[type=submit]").click();
    page->locator("a:has-text(\"My Call List\")").first().click();
}

std::vector<std::string> PortalFixture::log_lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

bool PortalFixture::logged(const std::string& line) const {
    const auto lines = log_lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::vector<ReportedResult> PortalFixture::results() const {
    std::lock_guard lock(mutex_);
    return results_;
}

int PortalFixture::running_browsers() { return cdp::test::count_processes_with("tavno-cdp-"); }

}  // namespace tavno::testing
