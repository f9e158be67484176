/*
 * Gives each portal test a site, an empty working folder that becomes the current directory, and
 * an automation whose log lines are collected. A test usually logs in first and then hands
 * `control` and `kept` to a run. That run may work on another thread, so lines and results are
 * stored under a mutex and read as copies. At the end the automation goes first, and only then are
 * leftover browsers and repeated completions counted.
 */
#include "portal_fixture.hpp"

#include <unistd.h>

#include <algorithm>
#include <thread>

#include "browser/cdp.hpp"
#include "test_support.hpp"

namespace tavno::testing {

namespace {

// Chromium's crash handler and profile helpers write below HOME and XDG folders. Temporary
// files, the browsers' profiles among them, go to a folder of this process, so that browsers of
// other test processes running meanwhile are never counted as ours.
class QuietHome : public ::testing::Environment {
  public:
    void SetUp() override {
        // Built before TMPDIR changes below, so it lies in the outer temporary folder. From then
        // on temp_directory_path() answers with its `tmp` subfolder, for example
        // /tmp/tavno-portal-home-4711/tmp for process 4711.
        home_ = std::filesystem::temp_directory_path() /
                ("tavno-portal-home-" + std::to_string(::getpid()));
        std::filesystem::create_directories(home_ / "tmp");
        for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
            ::setenv(variable, home_.c_str(), 1);
        ::setenv("TMPDIR", (home_ / "tmp").c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(home_); }

  private:
    std::filesystem::path home_;
};

// The initializer registers the environment before main() starts the tests. GoogleTest owns the
// object afterwards and deletes it, so nothing here may.
const auto* const quiet_home = ::testing::AddGlobalTestEnvironment(new QuietHome);

// Where the driver makes each browser's temporary folder, as it names them.
std::string browser_folder_prefix() {
    // Worked out at each call because QuietHome moves TMPDIR; a constant set during static
    // initialization would keep the outer folder.
    return (std::filesystem::temp_directory_path() / "tavno-cdp-").string();
}

}  // namespace

void PortalFixture::SetUp() {
    site.start();
    previous_dir_ = std::filesystem::current_path();
    work_dir = std::filesystem::temp_directory_path() /
               ("tavno-portal-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A repeated test in the same process gets the same folder name, so leftovers are cleared
    // before the folder is made.
    std::filesystem::remove_all(work_dir);
    std::filesystem::create_directories(work_dir);
    std::filesystem::current_path(work_dir);
    // Comes after the change of directory, so that relative paths the automation uses land in
    // work_dir.
    automation = make_automation();
}

void PortalFixture::TearDown() {
    // The log callback uses mutex_ and lines_, which are declared after `automation` and so would
    // be destroyed before it. Resetting here lets its last lines still find them, and ends its
    // browser before the count below.
    automation.reset();
    std::filesystem::current_path(previous_dir_);
    std::filesystem::remove_all(work_dir);
    EXPECT_EQ(running_browsers(), 0) << "a browser outlived its automation";
    EXPECT_EQ(site.repeated_completions(), 0) << "a call was completed twice";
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
    return std::make_unique<TavnoAutomation>([this](const std::string& line) {
        std::lock_guard lock(mutex_);
        lines_.push_back(line);
    });
}

void PortalFixture::log_in(const ConfigRecord& settings) {
    automation->prepare_login_page_and_fill_credentials(settings);
    finish_login_by_hand(*automation);
    automation->save_session_state();
}

void PortalFixture::finish_login_by_hand(TavnoAutomation& automation) {
    cdp::Page* page = automation.open_page();
    ASSERT_NE(page, nullptr);
    page->locator("button[type=submit]").click();
    page->locator("a:has-text(\"My Call List\")").first().click();
}

std::vector<std::string> PortalFixture::log_lines() const {
    // The copy is made under the lock, so callers can search it while a run goes on logging.
    std::lock_guard lock(mutex_);
    return lines_;
}

bool PortalFixture::logged(const std::string& line) const {
    const auto lines = log_lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool PortalFixture::logged_starting(const std::string& start) const {
    const auto lines = log_lines();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.starts_with(start); });
}

bool PortalFixture::wait_for_line(const std::string& start, std::chrono::milliseconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Looks before checking the time, so a line already logged counts even with a limit of zero.
    // Lines are kept for the whole test, so one from an earlier run matches too.
    while (!logged_starting(start)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::map<int, ReportedResult> PortalFixture::latest_results() const {
    // Results come in the order reported, and a later one replaces an earlier one: reports for
    // rows 0, 1, 0 leave two entries, row 0 with its second. A second run in the same test numbers
    // its rows from 0 again and overwrites likewise.
    std::map<int, ReportedResult> by_row;
    for (const ReportedResult& result : results())
        by_row.insert_or_assign(result.row_index, result);
    return by_row;
}

std::vector<ReportedResult> PortalFixture::results() const { return kept.results(); }

std::vector<RunRow> run_rows(const std::vector<JobRecord>& jobs) {
    JobList table;
    std::vector<std::size_t> positions;
    for (const JobRecord& row : jobs) {
        // The size before the push is the index the row is about to get, so three jobs give
        // positions 0, 1, 2.
        positions.push_back(table.size());
        table.push_back(normalize_job(row));
    }
    return run_rows_of(table, positions);
}

void KeptResults::row_finished(const RunRow& row, const RowResult& result) {
    std::lock_guard lock(mutex_);
    results_.push_back(
        {static_cast<int>(row.index), was_completed(result), result_words(result), result});
}

std::vector<ReportedResult> KeptResults::results() const {
    std::lock_guard lock(mutex_);
    return results_;
}

int PortalFixture::running_browsers() {
    return cdp::test::count_processes_with(browser_folder_prefix());
}

int PortalFixture::browser_profiles_left() {
    // The browser tests' support keeps its own home folder there, under a longer name.
    const std::string own_home_prefix = browser_folder_prefix() + "test-";
    int left = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::temp_directory_path())) {
        const std::string path = entry.path().string();
        // A folder such as tavno-cdp-test-x matches both prefixes and is skipped, while
        // tavno-cdp-x counts as a profile left behind.
        if (path.starts_with(browser_folder_prefix()) && !path.starts_with(own_home_prefix)) ++left;
    }
    return left;
}

}  // namespace tavno::testing
