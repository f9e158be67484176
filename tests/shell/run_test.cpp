// Runs of the job list through the window against the test portal in headless Chromium: what
// the window locks while a run lasts, stopping it, closing the window on it, an expired session,
// the record each run keeps, running the failed rows again, the notice of a run's end on the
// desktop, and the real program killed in a run and started again. The tests run on a session bus
// of their own (dbus-run-session), so that no notice reaches the desktop of whoever runs them.

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QRegularExpression>
#include <QWidget>

#include "app_fixture.hpp"
#include "browser/cdp.hpp"
#include "importers/sheet_reader.hpp"
#include "portal/tavno_automation.hpp"
#include "portal_site.hpp"
#include "program_process.hpp"
#include "shell/row_colours.hpp"
#include "shell/termination_signals.hpp"
#include "storage/run_journal.hpp"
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

    // Loads a settings file with the portal's addresses and these rows.
    void load_rows(const std::vector<JobRecord>& rows) {
        const auto file = temp / "run-settings.json";
        std::ofstream(file) << nlohmann::ordered_json{{"config", config()}, {"jobs", rows}}.dump();
        prompts->file_answers.push_back(QString::fromStdString(file.string()));
        // A list loaded over another asks first; here it replaces it, and the question is the
        // load's own, not one the run raised.
        const bool replaces = row_count() > 0;
        if (replaces) prompts->choice_answers.push_back(0);
        click_button(QStringLiteral("설정 불러오기"));
        if (replaces && !prompts->boxes.empty() &&
            prompts->boxes.back().kind == QStringLiteral("choice"))
            prompts->boxes.pop_back();
        ASSERT_EQ(row_count(), static_cast<int>(rows.size()));
    }
    // The same, then Start.
    void start_run(const std::vector<JobRecord>& rows) {
        load_rows(rows);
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
    // The status with the run's time, which differs from run to run, as "mm:ss".
    QString run_status_untimed() const {
        return run_status().replace(QRegularExpression(QStringLiteral("(\\d+:)?\\d\\d:\\d\\d")),
                                    QStringLiteral("mm:ss"));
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

TEST_F(WindowRun, ARunLocksTheListAStopLetsTheRowInProgressFinishAndTheRestGoesOnAfter) {
    for (const char* serial : {"TV1000A001", "TV2000B002", "TV3000C003", "TV4000D004"})
        site.add_call({.serial = serial});
    save_logged_in_session();
    start_run({{{"serial_no", "TV1000A001"}},
               {{"serial_no", "TV2000B002"}},
               {{"serial_no", "TV3000C003"}},
               {{"serial_no", "TV4000D004"}}});

    const std::vector<bool> during_run = {false, false, false, false, false,
                                          false, false, false, false, true};
    EXPECT_EQ(locked_and_open_states(), during_run);
    EXPECT_TRUE(button(QStringLiteral("중지"))->isEnabled());
    const auto* list_locked = root->findChild<QLabel*>(QStringLiteral("run_list_locked"));
    EXPECT_TRUE(list_locked->isVisible());
    EXPECT_EQ(
        list_locked->text(),
        QStringLiteral("실행 중에는 작업 목록을 바꿀 수 없습니다 — 중지 후 고치고 '이어서 실행'"));

    // The list is the run's: what the table shows is what the portal gets.
    ASSERT_TRUE(wait_for_log(QStringLiteral("[1] 작업 시작: TV1000A001"), 20000));
    click_cell(0, kSerial);
    EXPECT_EQ(open_editor(), nullptr) << "no cell opens its editor during a run";
    for (const char* bulk :
         {"시간 자동분배 적용", "확인자 전체 적용", "미터확인", "예방점검", "첨부파일3 PDF 선택"})
        EXPECT_FALSE(button(QString::fromUtf8(bulk))->isEnabled()) << bulk;
    EXPECT_TRUE(field("batch_confirmer")->isReadOnly());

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

    EXPECT_EQ(cell(0, kResult), QStringLiteral("성공"));
    EXPECT_EQ(cell(1, kResult), QStringLiteral("성공")) << "the row in progress finished";
    EXPECT_EQ(cell(2, kResult), QString());
    EXPECT_EQ(cell(3, kResult), QString());
    EXPECT_TRUE(logged(QStringLiteral("작업 중지: 남은 2건은 실행하지 않음")));
    EXPECT_TRUE(site.call("TV2000B002").completed);
    EXPECT_EQ(site.call("TV3000C003").form_opens, 0);
    EXPECT_EQ(site.call("TV4000D004").form_opens, 0);

    EXPECT_EQ(locked_and_open_states(), std::vector<bool>(10, true));
    EXPECT_FALSE(list_locked->isVisible());
    EXPECT_FALSE(button(QStringLiteral("중지"))->isEnabled());
    const auto* progress = root->findChild<QProgressBar*>(QStringLiteral("run_progress"));
    EXPECT_EQ(progress->value(), 2);
    EXPECT_EQ(progress->maximum(), 4);
    EXPECT_EQ(
        run_status_untimed(),
        QStringLiteral(
            "중지됨: 2/4건 · 성공 2 · 실패 0 · 확인 필요 0 · mm:ss, 남은 2건은 실행하지 않음"));
    EXPECT_GT(browsers_left(), 0) << "a stopped run keeps the browser open";

    // The technician goes on with the rows the stop left, without a question: none was cut.
    ASSERT_TRUE(button(QStringLiteral("이어서 실행"))->isEnabled());
    click_button(QStringLiteral("이어서 실행"));
    EXPECT_EQ(prompts->boxes.size(), 1u);
    ASSERT_TRUE(wait_until([&] { return run_has_ended(); }, 60000));
    EXPECT_TRUE(logged(QStringLiteral("이어서 실행 (2건): 표의 3, 4행")));
    for (int row = 0; row < 4; ++row) EXPECT_EQ(cell(row, kResult), QStringLiteral("성공")) << row;
    for (const char* serial : {"TV1000A001", "TV2000B002", "TV3000C003", "TV4000D004"})
        EXPECT_EQ(site.call(serial).completions, 1) << serial << ": completed once";
    EXPECT_FALSE(button(QStringLiteral("이어서 실행"))->isEnabled()) << "nothing is left";
}

TEST_F(WindowRun, APreCheckGivesEachRowItsProblemAndChangesNothingOnThePortal) {
    // A list loaded two cards at a time: the check must see its end.
    site.set_list({.page_size = 2, .loading = ListLoading::more_button});
    for (const char* serial :
         {"TV1000P001", "TV2000P002", "TV3000P003", "TV4000P004", "TV5000P005"})
        site.add_call({.serial = serial});
    save_logged_in_session();
    const std::string missing_pdf = (temp / "없는 보고서.pdf").string();
    const auto row = [](const char* serial, const char* start, const char* end) {
        return JobRecord{{"serial_no", serial}, {"arr_time", start}, {"job_fin_time", end}};
    };
    std::vector<JobRecord> rows = {
        row("TV1000P001", "09:00", "09:30"), row("TV9999X999", "09:30", "10:00"),
        row("tv2000p002", "10:00", "10:30"), row("TV2000P002", "10:30", "11:00"),
        row("TV3000P003", "11:00", "10:40"), row("TV4000P004", "12:00", "12:30"),
        row("TV5000P005", "13:00", "13:30")};
    rows[5]["file1"] = missing_pdf;
    // A run's result is what the technician keeps of a call: the pre-check leaves it alone.
    rows[6]["result_msg"] = "성공";
    load_rows(rows);

    click_button(QStringLiteral("사전 점검"));
    EXPECT_FALSE(button(QStringLiteral("스타트"))->isEnabled()) << "one at a time, as a run";
    ASSERT_TRUE(wait_until([&] { return run_has_ended(); }, 60000));

    const QString expected[] = {
        QStringLiteral("점검: 통과"),
        QStringLiteral("점검: 목록에 없음"),
        QStringLiteral("점검: 같은 시리얼이 4행에도 있음"),
        QStringLiteral("점검: 같은 시리얼이 3행에도 있음"),
        QStringLiteral("점검: 작업완료(10:40)가 작업시작(11:00)보다 늦지 않음"),
        QStringLiteral("점검: 첨부파일1: 파일 없음 (") + QString::fromStdString(missing_pdf) + ')',
        QStringLiteral("성공"),
    };
    for (int i = 0; i < 7; ++i) EXPECT_EQ(cell(i, kResult), expected[i]) << i;
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^점검 끝: 통과 1 · 문제 5 · \\d\\d:\\d\\d$"))
                    .match(run_status())
                    .hasMatch())
        << run_status().toStdString();
    EXPECT_TRUE(logged(QStringLiteral("사전 점검: 실행 결과가 있는 1행은 그대로 두고 건너뜀")));
    const QStringList lines = log_messages();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& line) {
        return line.startsWith(QStringLiteral("사전 점검 끝: 통과 1건 · 문제 5건 ("));
    }));
    for (const CallRecord& call : site.calls()) {
        EXPECT_EQ(call.form_opens, 0) << call.serial;
        EXPECT_EQ(call.saves + call.completions, 0) << call.serial;
    }

    // Its results are none to a run: the rows are still to run, and none is a failure.
    ASSERT_TRUE(button(QStringLiteral("이어서 실행"))->isEnabled());
    EXPECT_FALSE(button(QStringLiteral("실패 행 다시 실행"))->isEnabled());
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

    pump_now();
    EXPECT_EQ(cell(0, kResult), QStringLiteral("실패: 사용자가 중지함"));
}

// A browser that starts and never answers on its pipe: the window is closed while the login
// still waits for it. A stand-in, since no real Chromium can be made to start this slowly; it
// keeps the driver's arguments in its command line, so that it can be found while it lives.
TEST_F(WindowRun, ClosingWhileTheBrowserIsStillStartingEndsEverythingWithinFiveSeconds) {
    const auto builds = temp / "builds";
    const auto stand_in = builds / "chrome-linux" / "chrome";
    std::filesystem::create_directories(stand_in.parent_path());
    std::ofstream(stand_in) << "#!/bin/sh\nwhile :; do sleep 1; done\n";
    std::filesystem::permissions(stand_in, std::filesystem::perms::owner_all);
    std::optional<std::string> previous_builds;
    if (const char* set = std::getenv("CDP_BROWSERS_PATH")) previous_builds = set;
    ::setenv("CDP_BROWSERS_PATH", builds.c_str(), 1);
    struct RestoreBuilds {
        const std::optional<std::string>& previous;
        ~RestoreBuilds() {
            if (previous)
                ::setenv("CDP_BROWSERS_PATH", previous->c_str(), 1);
            else
                ::unsetenv("CDP_BROWSERS_PATH");
        }
    } restore_builds{previous_builds};

    field("login_id")->setText(QStringLiteral("tech01"));
    field("login_password")->setText(QStringLiteral("s3cret"));
    click_button(QStringLiteral("로그인(아이디/비번만 입력)"));
    ASSERT_TRUE(wait_until([&] { return browsers_left() > 0; }, 10000));
    QTest::qWait(300);  // well inside the launch's wait for the browser's first answer

    const auto close_pressed = Clock::now();
    root->close();
    ASSERT_TRUE(wait_until([&] { return !root->isVisible(); }, 60000));
    const auto closed_after = ms_since(close_pressed);
    std::cout << "브라우저 시작 중 닫기 → 창 사라짐: " << closed_after << " ms\n";
    EXPECT_LT(closed_after, 5000);
    EXPECT_TRUE(prompts->boxes.empty()) << "no run to ask about";
    app.reset();
    EXPECT_EQ(browsers_left(), 0);
    EXPECT_EQ(cdp::test::count_processes_with(stand_in.string()), 0);
    EXPECT_FALSE(profile_left());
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
    EXPECT_EQ(run_status_untimed(),
              QStringLiteral("중단됨: 1/1건 · 성공 0 · 실패 1 · 확인 필요 0 · mm:ss"));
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

    // Its completion was answered, but with the session gone nothing could look at the list.
    EXPECT_EQ(cell(0, kResult), QStringLiteral("성공 (확인 필요: 완료 확인 못 함)"));
    EXPECT_EQ(cell(1, kResult), QStringLiteral("실패: 로그인 세션 만료"));
    EXPECT_EQ(cell(2, kResult), QString());
    EXPECT_EQ(site.call("TV8000E008").form_opens, 0);
    ASSERT_EQ(prompts->boxes.size(), 1u);
    EXPECT_EQ(prompts->boxes[0].kind, QStringLiteral("error"));
    EXPECT_EQ(prompts->boxes[0].title, QStringLiteral("로그인 세션 만료"));
    EXPECT_EQ(prompts->boxes[0].text,
              QStringLiteral("저장된 로그인 세션이 만료되었습니다. 로그인 후 '로그인 세션 저장'을 "
                             "다시 누르세요."));
    EXPECT_EQ(
        run_status_untimed(),
        QStringLiteral("로그인 세션 만료로 멈춤: 2/3건 · 성공 0 · 실패 1 · 확인 필요 1 · mm:ss"));
}

namespace {

// The run folders under the working folder, oldest first.
std::vector<std::filesystem::path> run_folders(const std::filesystem::path& working_folder) {
    std::vector<std::filesystem::path> folders;
    const auto root = working_folder / "tavno_runs";
    if (!std::filesystem::exists(root)) return folders;
    for (const auto& entry : std::filesystem::directory_iterator(root))
        if (entry.is_directory()) folders.push_back(entry.path());
    std::sort(folders.begin(), folders.end());
    return folders;
}

// The journal's records as far as they are whole lines.
std::vector<nlohmann::ordered_json> journal_records(const std::filesystem::path& folder) {
    std::vector<nlohmann::ordered_json> records;
    std::ifstream in(folder / "run.jsonl");
    std::string line;
    while (std::getline(in, line)) {
        if (in.eof()) break;  // no line break yet: still being written
        auto record = nlohmann::ordered_json::parse(line, nullptr, false);
        if (!record.is_discarded()) records.push_back(std::move(record));
    }
    return records;
}

std::vector<std::string> record_types(const std::vector<nlohmann::ordered_json>& records) {
    std::vector<std::string> types;
    for (const auto& record : records) types.push_back(record.value("type", ""));
    return types;
}

std::filesystem::perms permissions_of(const std::filesystem::path& path) {
    return std::filesystem::status(path).permissions() & std::filesystem::perms::all;
}

std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// For a failure: each run's record types and the end of its log.
std::string what_the_runs_say(const std::filesystem::path& working_folder) {
    std::string said;
    for (const auto& folder : run_folders(working_folder)) {
        said += folder.filename().string() + ":";
        for (const std::string& type : record_types(journal_records(folder))) said += " " + type;
        const std::string log = file_text(folder / "log.txt");
        said += "\n" + log.substr(log.size() > 2000 ? log.size() - 2000 : 0) + "\n";
    }
    return said.empty() ? "no run folder" : said;
}

}  // namespace

TEST_F(WindowRun, EachRunKeepsItsRecordAndOnlyTheFailedRowsRunAgain) {
    for (const char* serial : {"TV1100A011", "TV1200A012", "TV1300A013"})
        site.add_call({.serial = serial});
    save_logged_in_session();
    // The second row's serial has a typing error: the portal has no such call.
    start_run({{{"serial_no", "TV1100A011"}},
               {{"serial_no", "TV1200A0I2"}},
               {{"serial_no", "TV1300A013"}}});
    click_cell(2, kNumber);

    // The row being worked on is marked, in the words of the band, and the user's selection
    // stays where it was.
    const auto marked = [&](int row) {
        return table()->model()->index(row, kSerial).data(Qt::BackgroundRole) ==
               working_row_colour();
    };
    ASSERT_TRUE(wait_until([&] { return marked(1); }, 30000));
    EXPECT_FALSE(marked(0));
    EXPECT_EQ(selected_row(), 2);
    EXPECT_TRUE(
        QRegularExpression(
            QStringLiteral(
                "^1 / 3 · 성공 1 · 실패 0 · 확인 필요 0 · 경과 \\d\\d:\\d\\d · 남은 시간 약 "
                "\\d\\d:\\d\\d$"))
            .match(run_status())
            .hasMatch())
        << run_status().toStdString();
    ASSERT_TRUE(wait_until([&] { return run_has_ended(); }, 60000));
    EXPECT_EQ(run_status_untimed(), QStringLiteral("완료: 성공 2 · 실패 1 · 확인 필요 0 · mm:ss"));
    EXPECT_FALSE(marked(0) || marked(1) || marked(2));
    EXPECT_EQ(cell(0, kResult), QStringLiteral("성공"));
    EXPECT_EQ(cell(1, kResult),
              QStringLiteral("실패: 시리얼 TV1200A0I2 항목(Start Work) 찾기 실패"));
    EXPECT_EQ(cell(2, kResult), QStringLiteral("성공"));

    // The run's folder, owner-only: its journal from start to end, its log as the pane showed
    // it, and the page of the failed row.
    const auto folders = run_folders(temp);
    ASSERT_EQ(folders.size(), 1u);
    const auto& folder = folders[0];
    using std::filesystem::perms;
    EXPECT_EQ(permissions_of(folder), perms::owner_all);
    EXPECT_EQ(permissions_of(folder.parent_path()), perms::owner_all);
    for (const char* name : {"run.jsonl", "log.txt"})
        EXPECT_EQ(permissions_of(folder / name), perms::owner_read | perms::owner_write) << name;
    EXPECT_EQ(record_types(journal_records(folder)),
              (std::vector<std::string>{"run_start", "row_start", "row_result", "row_start",
                                        "row_result", "row_start", "row_result", "end"}));
    const std::string log = file_text(folder / "log.txt");
    for (const QString& line : log_messages())
        EXPECT_NE(log.find(line.toStdString()), std::string::npos) << line.toStdString();
    const auto evidence = storage::evidence_path(folder, 1, "TV1200A0I2");
    EXPECT_TRUE(file_text(evidence).starts_with("\x89PNG")) << evidence;
    EXPECT_TRUE(
        std::filesystem::exists(evidence.string() + ".html") ||
        std::filesystem::exists(std::filesystem::path(evidence).replace_extension(".html")));
    // The table with its results, as the run left it, for the office.
    std::vector<std::string> exported_results;
    read_active_sheet_rows((folder / "results.xlsx").string(), [&](const SheetRow& row) {
        if (row.size() > static_cast<std::size_t>(kResult))
            exported_results.push_back(cell_to_text(row.cell(kResult)));
    });
    EXPECT_EQ(exported_results,
              (std::vector<std::string>{
                  "결과", "성공", "실패: 시리얼 TV1200A0I2 항목(Start Work) 찾기 실패", "성공"}));

    // The user corrects the serial and runs the failed row again; the others stay as they are.
    click_cell(1, kSerial);
    type_into_editor(QStringLiteral("TV1200A012"), Qt::Key_Return);
    ASSERT_TRUE(
        wait_until([&] { return button(QStringLiteral("실패 행 다시 실행"))->isEnabled(); }));
    prompts->question_answers.push_back(true);
    click_button(QStringLiteral("실패 행 다시 실행"));
    ASSERT_EQ(prompts->boxes.size(), 1u);
    EXPECT_EQ(prompts->boxes[0].text,
              QStringLiteral("결과가 '실패' 또는 '확인 필요'인 1건만 다시 실행할까요? 나머지 "
                             "행과 그 결과는 그대로 둡니다."));
    EXPECT_FALSE(button(QStringLiteral("실패 행 다시 실행"))->isEnabled());
    ASSERT_TRUE(wait_until([&] { return run_has_ended(); }, 60000));
    EXPECT_TRUE(logged(QStringLiteral("실패 행 다시 실행 (1건): 표의 2행")));
    EXPECT_EQ(cell(0, kResult), QStringLiteral("성공"));
    EXPECT_EQ(cell(1, kResult), QStringLiteral("성공"));
    EXPECT_EQ(cell(2, kResult), QStringLiteral("성공"));
    EXPECT_EQ(site.call("TV1100A011").form_opens, 1);
    EXPECT_EQ(site.call("TV1300A013").form_opens, 1);
    EXPECT_TRUE(site.call("TV1200A012").completed);
    EXPECT_FALSE(button(QStringLiteral("실패 행 다시 실행"))->isEnabled()) << "nothing failed";

    const auto both = run_folders(temp);
    ASSERT_EQ(both.size(), 2u);
    click_button(QStringLiteral("실행 기록 폴더"));
    ASSERT_EQ(prompts->opened_folders.size(), 1u);
    EXPECT_EQ(std::filesystem::path(prompts->opened_folders[0].toStdString()), both[1]);
}

namespace {

// The desktop's notification service, as a desktop answers it, on the tests' own session bus: it
// records what it is sent. A stand-in, since no desktop runs here.
class NotificationStandIn : public QDBusVirtualObject {
  public:
    struct Notification {
        QString summary;
        QString body;
    };

    NotificationStandIn()
        : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnection)) {
        EXPECT_TRUE(bus_.registerVirtualObject(kPath, this)) << "run inside dbus-run-session";
        EXPECT_TRUE(bus_.registerService(kService));
    }
    ~NotificationStandIn() override {
        bus_.unregisterService(kService);
        bus_.unregisterObject(kPath);
        QDBusConnection::disconnectFromBus(kConnection);
    }

    std::vector<Notification> received() const {
        std::lock_guard lock(mutex_);
        return received_;
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != QStringLiteral("Notify")) return false;
        const QVariantList arguments = message.arguments();
        if (arguments.size() != 8) return false;
        std::lock_guard lock(mutex_);
        received_.push_back({arguments[3].toString(), arguments[4].toString()});
        return connection.send(
            message.createReply(QVariant::fromValue(static_cast<uint>(received_.size()))));
    }
    QString introspect(const QString&) const override { return {}; }

  private:
    static inline const QString kConnection = QStringLiteral("notification-stand-in");
    static inline const QString kService = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

    QDBusConnection bus_;
    mutable std::mutex mutex_;
    std::vector<Notification> received_;
};

// Another program's window, which the technician turns to while a run goes on.
class WindowElsewhere {
  public:
    WindowElsewhere() {
        window_.show();
        window_.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window_));
    }

  private:
    QWidget window_;
};

}  // namespace

// A completion the portal never answers leaves its row to check while the run goes on; the band
// counts it so, as the end does once the list shows the call still open.
TEST_F(WindowRun, TheBandCountsARowToCheckDuringTheRunAsTheEndDoes) {
    site.add_call({.serial = "TV5100A051", .complete_hangs = true});
    for (const char* serial : {"TV5200A052", "TV5300A053"}) site.add_call({.serial = serial});
    save_logged_in_session();
    start_run({{{"serial_no", "TV5100A051"}},
               {{"serial_no", "TV5200A052"}},
               {{"serial_no", "TV5300A053"}}});
    const auto marked = [&](int row) {
        return table()->model()->index(row, kSerial).data(Qt::BackgroundRole) ==
               working_row_colour();
    };
    ASSERT_TRUE(wait_until([&] { return marked(1); }, 90000));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^1 / 3 · 성공 0 · 실패 0 · 확인 필요 1 · "))
                    .match(run_status())
                    .hasMatch())
        << run_status().toStdString();
    ASSERT_TRUE(wait_until([&] { return run_has_ended(); }, 60000));
    EXPECT_EQ(run_status_untimed(), QStringLiteral("완료: 성공 2 · 실패 0 · 확인 필요 1 · mm:ss"));
    EXPECT_EQ(cell(0, kResult), QStringLiteral("확인 필요: 완료 후에도 목록에 남아 있음"));
}

TEST_F(WindowRun, ARunThatEndsWhileTheTechnicianLooksElsewhereIsToldOnTheDesktop) {
    NotificationStandIn desktop;
    for (const char* serial : {"TV3100N031", "TV3200N032"}) site.add_call({.serial = serial});
    save_logged_in_session();

    // Watched in the window: the band says it, and nothing else does.
    start_run({{{"serial_no", "TV3100N031"}}});
    ASSERT_TRUE(wait_until([&] { return run_has_ended(); }, 60000));
    EXPECT_EQ(run_status_untimed(), QStringLiteral("완료: 성공 1 · 실패 0 · 확인 필요 0 · mm:ss"));

    // Left to itself, with a serial the portal does not have.
    start_run({{{"serial_no", "TV3200N032"}}, {{"serial_no", "TV3300N0X3"}}});
    {
        const WindowElsewhere elsewhere;
        ASSERT_TRUE(wait_until([&] { return run_has_ended(); }, 60000));
        ASSERT_TRUE(wait_until([&] { return !desktop.received().empty(); }));
    }
    const auto received = desktop.received();
    ASSERT_EQ(received.size(), 1u) << "the run watched in the window was not told";
    EXPECT_EQ(received[0].summary, QStringLiteral("Tavno 자동화 GUI"));
    EXPECT_EQ(received[0].body, QStringLiteral("작업 완료: 성공 1 · 실패 1 · 확인 필요 0"));
    EXPECT_TRUE(prompts->boxes.empty());
}

// Also run where no session bus answers at all (tests/shell/CMakeLists.txt).
TEST_F(WindowRun, WithoutANotificationServiceRunsEndAsEverAndTheLogSaysSoOnce) {
    for (const char* serial : {"TV3400N034", "TV3500N035"}) site.add_call({.serial = serial});
    save_logged_in_session();
    const WindowElsewhere elsewhere;
    for (const char* serial : {"TV3400N034", "TV3500N035"}) {
        start_run({{{"serial_no", serial}}});
        ASSERT_TRUE(wait_until([&] { return run_has_ended(); }, 60000));
        EXPECT_EQ(run_status_untimed(),
                  QStringLiteral("완료: 성공 1 · 실패 0 · 확인 필요 0 · mm:ss"));
        EXPECT_EQ(cell(0, kResult), QStringLiteral("성공"));
    }
    // The service's refusal comes back a moment after the end.
    ASSERT_TRUE(wait_until([&] {
        pump_now();
        return !log_messages().filter(QStringLiteral("바탕화면 알림을 보내지 못함: ")).isEmpty();
    }));
    QTest::qWait(500);
    pump_now();
    EXPECT_EQ(log_messages().filter(QStringLiteral("바탕화면 알림을 보내지 못함: ")).size(), 1)
        << log_messages().join('\n').toStdString();
    EXPECT_TRUE(prompts->boxes.empty());
}

namespace {

// An X server of the test's own, for a program whose browser shows its window: the settings
// that ask for a hidden browser are not part of a run the window restores.
class VirtualScreen {
  public:
    VirtualScreen() : display_(":" + std::to_string(100 + ::getpid() % 400)) {
        std::string program = "/usr/bin/Xvfb";
        std::string display = display_;
        std::string screen_option = "-screen", screen = "0", size = "1280x800x24";
        std::string listen_option = "-nolisten", listen = "tcp";
        char* argv[] = {program.data(), display.data(),       screen_option.data(), screen.data(),
                        size.data(),    listen_option.data(), listen.data(),        nullptr};
        EXPECT_EQ(::posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, environ), 0);
        const std::filesystem::path socket = "/tmp/.X11-unix/X" + display_.substr(1);
        for (int waited = 0; waited < 100 && !std::filesystem::exists(socket); ++waited)
            QTest::qWait(50);
    }
    ~VirtualScreen() {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    const std::string& display() const { return display_; }

  private:
    std::string display_;
    pid_t pid_ = -1;
};

}  // namespace

TEST_F(WindowRun, AfterAKillTheProgramOffersTheRunBackAndGoesOnWithoutCompletingAnythingTwice) {
    const std::vector<std::string> serials = {"TV2100K021", "TV2200K022", "TV2300K023",
                                              "TV2400K024"};
    for (const std::string& serial : serials) site.add_call({.serial = serial});
    save_logged_in_session();
    std::vector<JobRecord> rows;
    for (const std::string& serial : serials) rows.push_back({{"serial_no", serial}});
    const auto settings = temp / "kill-settings.json";
    std::ofstream(settings) << nlohmann::ordered_json{{"config", config()}, {"jobs", rows}}.dump();

    // Killed once the second row's result is on disk and the third row has begun.
    {
        Program program("start:" + settings.string());
        const auto third_row_begun = [&] {
            const auto folders = run_folders(temp);
            if (folders.empty()) return false;
            const auto types = record_types(journal_records(folders.back()));
            return std::count(types.begin(), types.end(), "row_result") == 2 &&
                   std::count(types.begin(), types.end(), "row_start") == 3;
        };
        ASSERT_TRUE(wait_until(third_row_begun, 90000)) << what_the_runs_say(temp);
        program.kill_now();
    }

    EXPECT_EQ(site.call(serials[3]).form_opens, 0);

    // The next start offers the run back; "이어서 실행" takes the cut row (asking first) and the
    // row never begun.
    const auto report = temp / "continued.json";
    const VirtualScreen screen;
    Program again("continue:" + report.string() + "|" + site.call_list_url(),
                  {.display = screen.display()});
    ASSERT_EQ(again.wait_for_exit(120000), 0);
    const auto continued = nlohmann::json::parse(file_text(report));
    EXPECT_EQ(continued["question"],
              "지난 실행이 끝나지 않았습니다 (4건 중 2건 처리). 작업 목록과 결과를 불러올까요?");
    const auto results_of = [](const nlohmann::json& rows) {
        std::vector<std::string> results;
        for (const auto& row : rows) results.push_back(row[kResult]);
        return results;
    };
    // The killed run never looked at the list: its successes are not yet sure.
    const std::string unchecked = "성공 (확인 필요: 완료 확인 못 함)";
    EXPECT_EQ(results_of(continued["restored_rows"]),
              (std::vector<std::string>{unchecked, unchecked,
                                        "확인 필요: 지난 실행이 이 행에서 중단됨", ""}));
    EXPECT_TRUE(continued["continue_question"].get<std::string>().starts_with(
        "결과가 없는 행과 중단된 행 2건을 이어서 실행할까요?"))
        << continued["continue_question"];
    const auto results = results_of(continued["rows"]);
    ASSERT_EQ(results.size(), 4u);
    // The continued run's look at the list settles them: their calls are gone from it.
    EXPECT_EQ(results[0], "성공");
    EXPECT_EQ(results[1], "성공");
    // Completed by the killed program, the cut row's call is gone: the row keeps its mark.
    EXPECT_TRUE(
        results[2] == "성공" ||
        results[2] ==
            "확인 필요: 지난 실행이 이 행에서 중단됨 · 목록에 없음 (이미 완료되었을 수 있음)")
        << results[2];
    EXPECT_EQ(results[3], "성공") << what_the_runs_say(temp);
    // The killed program may or may not have completed the cut row's call; either way it is
    // completed once, and a completed call is no longer on the list to be found again.
    for (const std::string& serial : serials) {
        EXPECT_TRUE(site.call(serial).completed) << serial;
        EXPECT_EQ(site.call(serial).completions, 1) << serial;
    }
    EXPECT_EQ(site.repeated_completions(), 0);
}
