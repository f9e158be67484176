/*
 * Follows a browser session through its life: launch with fallbacks, filling the login form,
 * saving the state to a file, reopening from that file, and replacement once the browser has gone.
 * The automation only types the login, so a test that needs a signed-in session finishes it in a
 * separate step before saving. Log lines and error messages are mostly compared to the letter.
 * Running browsers and leftover profiles are counted after closing, killing and refusing, so a
 * path that leaves something behind shows up.
 */
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "browser/cdp.hpp"
#include "portal_fixture.hpp"

using namespace tavno;
using namespace tavno::testing;

namespace {

// Looks inside each line, so text in the middle of a longer message is found as well; no lines at
// all gives false.
bool any_line_contains(const std::vector<std::string>& lines, const std::string& needle) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(needle) != std::string::npos;
    });
}

}  // namespace

using Session = PortalFixture;

// Passes only where neither Chrome nor Edge can be started, since a failure line for both is
// expected before the cdp Chromium one.
TEST_F(Session, LoginFallsBackToOwnChromiumAndTypesWithoutSubmitting) {
    automation->prepare_login_page_and_fill_credentials(config());

    const auto lines = log_lines();
    const std::vector<std::string> expected_start = {
        "브라우저 실행 (Chrome 우선, 없으면 Edge, 마지막으로 기본 Chromium)",
        "브라우저 실행 시도: Chrome",
    };
    // Guards the fixed indexes below. ASSERT leaves the test here, where EXPECT would go on and
    // read past the end of a short log.
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 2), expected_start);
    // rfind with position 0 can match only at the start, so this checks a prefix and leaves the
    // wording of the launch error free.
    EXPECT_EQ(lines[2].rfind("브라우저 실행 실패(Chrome): ", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3], "브라우저 실행 시도: Edge");
    EXPECT_EQ(lines[4].rfind("브라우저 실행 실패(Edge): ", 0), 0u) << lines[4];
    EXPECT_EQ(lines[5], "브라우저 실행 시도: cdp Chromium");
    EXPECT_EQ(lines[6], "브라우저 실행 성공: cdp Chromium");
    EXPECT_TRUE(logged("로그인 페이지 열기: " + site.login_url()));
    EXPECT_TRUE(logged("입력: input[name=\"id\"] = tech01"));
    // Eight stars for a password of nine characters: the mask is not one star per character.
    EXPECT_TRUE(logged("입력: input[name=\"passwd\"] = ********"));
    EXPECT_EQ(lines[lines.size() - 2], "아이디/비밀번호 자동 입력 완료");
    EXPECT_EQ(lines.back(), "문자/추가 인증/숫자 입력은 수동으로 진행하세요");
    // Looks for the ASCII beginning of the password, so a line that cut off or garbled the Korean
    // ending would be caught too.
    EXPECT_FALSE(any_line_contains(lines, "s3cret")) << "the password never reaches the log";

    cdp::Page* page = automation->open_page();
    ASSERT_NE(page, nullptr);
    // The field holds the whole password, Korean letters included, although the log shows only
    // stars.
    EXPECT_EQ(page->evaluate("() => document.querySelector('input[name=passwd]').value"),
              "s3cret-비번");
    EXPECT_TRUE(site.logins().empty()) << "nothing is submitted";

    automation->prepare_login_page_and_fill_credentials(config());
    EXPECT_TRUE(logged("기존 브라우저 세션 재사용"));
    const auto after = log_lines();
    // Counted over the log of both logins, so one attempt means the second call launched nothing.
    EXPECT_EQ(std::count(after.begin(), after.end(), "브라우저 실행 시도: Chrome"), 1)
        << "a second login reuses the browser";
}

TEST_F(Session, SavedSessionOpensALoggedInBrowserLater) {
    // EXPECT_THROW looks only at the type, so the inner catch checks the wording and throws again.
    // Without the rethrow the outer check would report that nothing was thrown.
    EXPECT_THROW(
        {
            try {
                automation->save_session_state();
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "브라우저 세션이 없습니다.");
                throw;
            }
        },
        std::runtime_error);

    automation->prepare_login_page_and_fill_credentials(config());
    finish_login_by_hand(*automation);
    // ASSERT, because the next line reads element 0.
    ASSERT_EQ(site.logins().size(), 1u);
    EXPECT_EQ(site.logins()[0].id, "tech01");
    automation->save_session_state();

    const std::string session_file = (work_dir / "tavno_cdp_storage_state.json").string();
    EXPECT_TRUE(logged("로그인 세션 저장: " + session_file));
    struct stat info {};
    ASSERT_EQ(::stat(session_file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600) << "live portal cookies are readable by their owner only";

    automation->close();
    EXPECT_TRUE(logged("브라우저 세션 종료"));
    EXPECT_EQ(automation->open_page(), nullptr);
    EXPECT_EQ(running_browsers(), 0);

    // A run with no browser open reopens it from the session file and lands on the list.
    automation->process_jobs(config(), run_rows({}), control, kept);
    // The run had no rows, so these lines come from opening alone: load the file, reach the list,
    // report the end.
    EXPECT_TRUE(logged("저장된 세션 불러오기: " + session_file));
    EXPECT_TRUE(logged("저장된 세션으로 스타트 준비 완료"));
    EXPECT_TRUE(logged("My Call List 이동: " + site.call_list_url()));
    EXPECT_TRUE(logged("전체 작업 처리 완료"));
    cdp::Page* page = automation->open_page();
    ASSERT_NE(page, nullptr);
    // A request without an admitted session is redirected to the login page with a prev parameter,
    // so the address would differ.
    EXPECT_EQ(page->url(), site.call_list_url()) << "the saved cookie passed the portal's gate";
}

// A browser the user closed by hand (or that crashed) is noticed by the next command that needs
// it: the login opens a new one, a run opens one from the session file, a save has none to save.
TEST_F(Session, ABrowserGoneOutsideARunIsReplacedByTheNextCommand) {
    log_in();
    // Ends the browser without close(), so the automation still holds what belonged to it until
    // the next command notices.
    const auto browser_gone = [&] {
        automation->kill_browser_now();
        EXPECT_EQ(running_browsers(), 0);
    };

    browser_gone();
    EXPECT_THROW(automation->save_session_state(), std::runtime_error);
    // The save throws and must still clean up, since no later step in between would remove the
    // dead browser's profile.
    EXPECT_EQ(browser_profiles_left(), 0) << "the dead browser is released";

    automation->prepare_login_page_and_fill_credentials(config());
    EXPECT_EQ(automation->open_page()->url(), site.login_url());

    browser_gone();
    // The browser killed just above had its login typed but not submitted, so the run can reach
    // the list only with the session from the file.
    EXPECT_EQ(automation->process_jobs(config(), run_rows({}), control, kept), RunEnd::finished);
    EXPECT_TRUE(logged(TavnoAutomation::kReopeningLine));
    EXPECT_EQ(automation->open_page()->url(), site.call_list_url());
    EXPECT_EQ(browser_profiles_left(), 1) << "only the new browser's";
}

// Closing with nothing open is allowed and still logs its line. The run without a file must fail
// before any row gets a result or a browser is left running.
TEST_F(Session, CloseWithNothingOpenAndRunWithoutSessionFile) {
    automation->close();
    EXPECT_EQ(log_lines(), std::vector<std::string>{"브라우저 세션 종료"});

    try {
        automation->process_jobs(config(), run_rows({{{"serial_no", "TV2640A001"}}}), control,
                                 kept);
        FAIL() << "a run without a saved session must not start";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(
            e.what(),
            "저장된 로그인 세션이 없습니다. 먼저 로그인 후 '로그인 세션 저장'을 눌러주세요.");
    }
    EXPECT_TRUE(results().empty());
    EXPECT_EQ(running_browsers(), 0);
}

// A session file beyond the limits of every file the program reads is refused as it is read, in
// words the technician can act on, and kept as it was; the browser opened for it goes.
TEST_F(Session, ASessionFileBeyondTheLimitsIsRefusedAndKeptAsItWas) {
    const std::string session_file = (work_dir / "tavno_cdp_storage_state.json").string();
    // Sixty-five arrays inside one object make 66 levels, over the 64 named in the message. The
    // brackets balance, so the text is valid JSON and its depth is what gets it refused.
    const std::string nested = "{\"cookies\": " + std::string(65, '[') + std::string(65, ']') + "}";
    std::ofstream(session_file, std::ios::binary) << nested;

    try {
        automation->process_jobs(config(), run_rows({{{"serial_no", "TV2650A001"}}}), control,
                                 kept);
        FAIL() << "a run must not start from a session file it cannot take";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "저장된 로그인 세션 파일을 불러오지 않았습니다: JSON의 중첩이 64단계를 "
                  "넘습니다. 손상되었거나 악의적으로 만든 파일일 수 있습니다. 파일은 그대로 "
                  "두었습니다. 로그인 후 '로그인 세션 저장'을 다시 누르세요. (" +
                      session_file + ")");
    }
    std::ifstream in(session_file, std::ios::binary);
    // The {} is the end-of-stream iterator, so the whole file is read and compared byte for byte.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), nested);
    EXPECT_TRUE(results().empty());
    EXPECT_EQ(running_browsers(), 0);
    EXPECT_EQ(browser_profiles_left(), 0);
}

TEST_F(Session, EveryDialogIsCountedOnceAndAccepted) {
    automation->prepare_login_page_and_fill_credentials(config());
    cdp::Page* page = automation->open_page();
    ASSERT_NE(page, nullptr);
    const int before = automation->dialog_count();
    // A dialog blocks the page's script until it is answered, so evaluate can come back with the
    // result only after both have been handled.
    page->evaluate("() => { alert('저장되었습니다.'); return confirm('완료?'); }");
    // An alert without words still counts, and its log line says that it occurred instead of
    // ending in an empty text.
    page->evaluate("() => alert('')");
    EXPECT_EQ(automation->dialog_count(), before + 3) << "two alerts and a confirm";
    EXPECT_TRUE(logged("알림창(alert): 저장되었습니다."));
    EXPECT_TRUE(logged("알림창(confirm): 완료?"));
    EXPECT_TRUE(logged("알림창(alert) 발생"));
}
