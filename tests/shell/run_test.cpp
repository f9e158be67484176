// Runs of the job list through the window against the test portal in headless Chromium: what
// the window locks while a run lasts, stopping it, closing the window on it, an expired session.

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app_fixture.hpp"
#include "browser/cdp.hpp"
#include "portal/tavno_automation.hpp"
#include "portal_site.hpp"
#include "shell/termination_signals.hpp"
#include "test_support.hpp"

using namespace tavno;
using namespace tavno::testing;

namespace {

using Clock = std::chrono::steady_clock;

long long ms_since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

}  // namespace

class WindowRun : public AppFixture {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        root->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));
        // The session file lives in the working folder, the browser's profile in the temporary
        // one: both of this test's own, so leftovers are this test's alone. The browser's folder
        // has a short name: Chromium's socket paths within it must stay short.
        previous_dir_ = std::filesystem::current_path();
        std::filesystem::current_path(temp);
        std::string browser_dir =
            (std::filesystem::temp_directory_path() / "tavno-XXXXXX").string();
        ASSERT_NE(::mkdtemp(browser_dir.data()), nullptr);
        browser_dir_ = browser_dir;
        if (const char* tmpdir = std::getenv("TMPDIR")) previous_tmpdir_ = tmpdir;
        ::setenv("TMPDIR", browser_dir_.c_str(), 1);
        site.start();
    }

    void TearDown() override {
        app.reset();
        EXPECT_EQ(browsers_left(), 0) << "a browser outlived the window";
        std::filesystem::current_path(previous_dir_);
        if (previous_tmpdir_)
            ::setenv("TMPDIR", previous_tmpdir_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        std::filesystem::remove_all(browser_dir_);
        AppFixture::TearDown();
    }

    ConfigRecord config() const {
        return {{"login_id", "tech01"},
                {"login_url", site.login_url()},
                {"call_list_url", site.call_list_url()},
                {"default_timeout_ms", 5000},
                {"headless", true}};
    }

    // What the user does once before runs: log in by hand and save the session.
    void save_logged_in_session() {
        TavnoAutomation automation([](const std::string&) {});
        automation.prepare_login_page_and_fill_credentials(config());
        cdp::Page* page = automation.open_page();
        ASSERT_NE(page, nullptr);
        page->locator("button[type=submit]").click();
        page->locator("a:has-text(\"My Call List\")").first().click();
        automation.save_session_state();
        automation.close();
    }

    // Loads a settings file with the portal's addresses and these rows, then presses Start.
    void start_run(const std::vector<JobRecord>& rows) {
        const auto file = temp / "run-settings.json";
        std::ofstream(file) << nlohmann::ordered_json{{"config", config()}, {"jobs", rows}}.dump();
        prompts->file_answers.push_back(QString::fromStdString(file.string()));
        click_button(QStringLiteral("설정 불러오기"));
        ASSERT_EQ(row_count(), static_cast<int>(rows.size()));
        click_button(QStringLiteral("스타트"));
    }

    bool logged(const QString& message) const { return log_messages().contains(message); }
    bool wait_for_log(const QString& message, int timeout_ms) {
        return wait_until([&] { return logged(message); }, timeout_ms);
    }

    QPushButton* button(const QString& text) const {
        for (auto* candidate : root->findChildren<QPushButton*>())
            if (candidate->text() == text) return candidate;
        ADD_FAILURE() << "no button " << text.toStdString();
        return nullptr;
    }
    // The buttons a run locks, and those it leaves to the user.
    std::vector<bool> locked_and_open_states() const {
        std::vector<bool> enabled;
        for (const char* text : {"스타트", "로그인(아이디/비번만 입력)", "로그인 세션 저장",
                                 "설정 불러오기", "TXT 시리얼 불러오기", "엑셀 불러오기",
                                 "빈 행 추가", "선택 행 삭제", "선택 행 복사", "세션 종료"})
            enabled.push_back(button(QString::fromUtf8(text))->isEnabled());
        return enabled;
    }
    bool run_has_ended() const { return button(QStringLiteral("스타트"))->isEnabled(); }
    QString run_status() const {
        return root->findChild<QLabel*>(QStringLiteral("run_status"))->text();
    }

    // Browsers whose profile lies in this test's folder: tests elsewhere on the machine run
    // browsers of their own.
    int browsers_left() const {
        return cdp::test::count_processes_with((browser_dir_ / "tavno-cdp-").string());
    }
    bool profile_left() const { return left_in_browser_dir("tavno-cdp-"); }
    // The browser's own folder beside the profile, which a killed browser leaves behind.
    bool singleton_left() const { return left_in_browser_dir("org.chromium.Chromium."); }
    bool left_in_browser_dir(const std::string& prefix) const {
        for (const auto& entry : std::filesystem::directory_iterator(browser_dir_))
            if (entry.path().filename().string().starts_with(prefix)) return true;
        return false;
    }

    PortalSite site;

  private:
    std::filesystem::path previous_dir_;
    std::filesystem::path browser_dir_;
    std::optional<std::string> previous_tmpdir_;
};

TEST_F(WindowRun, ARunLocksTheListCommandsAndAStopLetsTheRowInProgressFinish) {
    for (const char* serial : {"TV1000A001", "TV2000B002", "TV3000C003", "TV4000D004"})
        site.add_call({.serial = serial});
    save_logged_in_session();
    start_run({{{"serial_no", "TV1000A001"}},
               {{"serial_no", "TV2000B002"}},
               {{"serial_no", "TV3000C003"}},
               {{"serial_no", "TV4000D004"}}});

    const std::vector<bool> during_run = {false, false, false, false, false,
                                          false, true,  true,  true,  true};
    EXPECT_EQ(locked_and_open_states(), during_run);
    EXPECT_TRUE(button(QStringLiteral("중지"))->isEnabled());

    // The first row's serial is changed while the run works on it: its result is the old
    // serial's, so it goes to the log and the row stays without one.
    ASSERT_TRUE(wait_for_log(QStringLiteral("[1] 작업 시작: TV1000A001"), 20000));
    click_cell(0, kSerial);
    type_into_editor(QStringLiteral("TV9000Z009"), Qt::Key_Return);
    ASSERT_EQ(cell(0, kSerial), QStringLiteral("TV9000Z009"));

    // "세션 종료" during the run asks first; no leaves the run alone.
    click_button(QStringLiteral("세션 종료"));
    ASSERT_EQ(prompts->boxes.size(), 1u);
    EXPECT_EQ(prompts->boxes[0].kind, QStringLiteral("question"));
    EXPECT_EQ(prompts->boxes[0].text, QStringLiteral("작업이 진행 중입니다. 중지하고 종료할까요?"));

    ASSERT_TRUE(wait_for_log(QStringLiteral("[2] 작업 시작: TV2000B002"), 30000));
    EXPECT_EQ(locked_and_open_states(), during_run);
    const auto stop_pressed = Clock::now();
    click_button(QStringLiteral("중지"));
    EXPECT_EQ(button(QStringLiteral("중지 중…"))->isEnabled(), false);
    ASSERT_TRUE(wait_until([&] { return run_has_ended(); }, 30000));
    std::cout << "중지 → 실행 끝: " << ms_since(stop_pressed) << " ms\n";

    EXPECT_EQ(cell(0, kResult), QString());
    EXPECT_TRUE(logged(QStringLiteral(
        "시리얼 TV1000A001 결과: 성공 (실행 중 행의 시리얼이 바뀌어 표에 쓰지 않음)")));
    EXPECT_EQ(cell(1, kResult), QStringLiteral("성공")) << "the row in progress finished";
    EXPECT_EQ(cell(2, kResult), QString());
    EXPECT_EQ(cell(3, kResult), QString());
    EXPECT_TRUE(logged(QStringLiteral("작업 중지: 남은 2건은 실행하지 않음")));
    EXPECT_TRUE(site.call("TV2000B002").completed);
    EXPECT_EQ(site.call("TV3000C003").form_opens, 0);
    EXPECT_EQ(site.call("TV4000D004").form_opens, 0);

    EXPECT_EQ(locked_and_open_states(), std::vector<bool>(10, true));
    EXPECT_FALSE(button(QStringLiteral("중지"))->isEnabled());
    const auto* progress = root->findChild<QProgressBar*>(QStringLiteral("run_progress"));
    EXPECT_EQ(progress->value(), 2);
    EXPECT_EQ(progress->maximum(), 4);
    EXPECT_EQ(run_status(), QStringLiteral("중지됨: 2/4건, 남은 2건은 실행하지 않음"));
    EXPECT_GT(browsers_left(), 0) << "a stopped run keeps the browser open";
}

TEST_F(WindowRun, ClosingDuringASaveThatNeverAnswersEndsEverythingWithinFiveSeconds) {
    site.add_call({.serial = "TV5000H005", .save_hangs = true});
    save_logged_in_session();
    start_run({{{"serial_no", "TV5000H005"}, {"confirmer", "김철수"}}});
    ASSERT_TRUE(wait_until([&] { return site.call("TV5000H005").saves > 0; }, 30000));

    // No: nothing changes.
    prompts->question_answers.push_back(false);
    EXPECT_FALSE(root->close());
    EXPECT_TRUE(root->isVisible());
    EXPECT_FALSE(run_has_ended());

    prompts->question_answers.push_back(true);
    const auto close_pressed = Clock::now();
    root->close();
    ASSERT_TRUE(wait_until([&] { return !root->isVisible(); }, 10000));
    const auto closed_after = ms_since(close_pressed);
    std::cout << "닫기 → 창 사라짐: " << closed_after << " ms\n";
    EXPECT_LT(closed_after, 5000);
    ASSERT_EQ(prompts->boxes.size(), 2u);
    EXPECT_EQ(prompts->boxes[1].text, QStringLiteral("작업이 진행 중입니다. 중지하고 종료할까요?"));
    EXPECT_EQ(browsers_left(), 0);
    EXPECT_FALSE(profile_left());

    app->_drain_logs();
    EXPECT_EQ(cell(0, kResult), QStringLiteral("실패: 사용자가 중지함"));
}

TEST_F(WindowRun, ATerminationSignalDuringARunClosesWithoutAskingAndLeavesNothing) {
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::requested, root.get(),
                     [this] { app->close_without_asking(); });
    site.add_call({.serial = "TV5200H052", .save_hangs = true});
    save_logged_in_session();
    start_run({{{"serial_no", "TV5200H052"}, {"confirmer", "김철수"}}});
    ASSERT_TRUE(wait_until([&] { return site.call("TV5200H052").saves > 0; }, 30000));

    ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
    ASSERT_TRUE(wait_until([&] { return !root->isVisible(); }, 10000));
    EXPECT_TRUE(prompts->boxes.empty()) << "nobody is there to answer";
    EXPECT_EQ(browsers_left(), 0);
    EXPECT_FALSE(profile_left());
    EXPECT_FALSE(singleton_left());
}

TEST_F(WindowRun, EndingTheSessionDuringARunCutsItThenClosesTheBrowser) {
    site.add_call({.serial = "TV5100H051", .save_hangs = true});
    save_logged_in_session();
    start_run({{{"serial_no", "TV5100H051"}, {"confirmer", "김철수"}}});
    ASSERT_TRUE(wait_until([&] { return site.call("TV5100H051").saves > 0; }, 30000));

    prompts->question_answers.push_back(true);
    click_button(QStringLiteral("세션 종료"));
    // The page never answers: the run lets go only once its browser is ended from the window.
    ASSERT_TRUE(wait_until([&] { return run_has_ended(); }, 10000));
    ASSERT_TRUE(wait_for_log(QStringLiteral("브라우저 세션 종료"), 5000));
    EXPECT_EQ(cell(0, kResult), QStringLiteral("실패: 사용자가 중지함"));
    EXPECT_EQ(run_status(), QStringLiteral("중단됨: 1/1건"));
    EXPECT_EQ(browsers_left(), 0);
    EXPECT_TRUE(root->isVisible()) << "only the session ends";
}

TEST_F(WindowRun, AnExpiredSessionEndsTheRunWithABox) {
    site.expire_sessions_after(1);
    for (const char* serial : {"TV6000E006", "TV7000E007", "TV8000E008"})
        site.add_call({.serial = serial});
    save_logged_in_session();
    start_run({{{"serial_no", "TV6000E006"}},
               {{"serial_no", "TV7000E007"}},
               {{"serial_no", "TV8000E008"}}});
    ASSERT_TRUE(wait_until([&] { return run_has_ended(); }, 40000));

    EXPECT_EQ(cell(0, kResult), QStringLiteral("성공"));
    EXPECT_EQ(cell(1, kResult), QStringLiteral("실패: 로그인 세션 만료"));
    EXPECT_EQ(cell(2, kResult), QString());
    EXPECT_EQ(site.call("TV8000E008").form_opens, 0);
    ASSERT_EQ(prompts->boxes.size(), 1u);
    EXPECT_EQ(prompts->boxes[0].kind, QStringLiteral("error"));
    EXPECT_EQ(prompts->boxes[0].title, QStringLiteral("로그인 세션 만료"));
    EXPECT_EQ(prompts->boxes[0].text,
              QStringLiteral("저장된 로그인 세션이 만료되었습니다. 로그인 후 '로그인 세션 저장'을 "
                             "다시 누르세요."));
    EXPECT_EQ(run_status(), QStringLiteral("로그인 세션 만료로 멈춤: 2/3건"));
}
