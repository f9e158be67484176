// How a run ends before its last row (stopped by the user after a row, cut short while the page
// hangs, sent back to the portal's login form, its browser gone) and what it then says of the rows
// it completed.

#include <chrono>
#include <future>

#include "portal_fixture.hpp"

using namespace tavno;
using namespace tavno::testing;
using namespace std::chrono_literals;

namespace {

std::vector<JobRecord> rows_for(std::initializer_list<const char*> serials) {
    std::vector<JobRecord> rows;
    for (const char* serial : serials) rows.push_back({{"serial_no", serial}});
    return rows;
}

}  // namespace

class EarlyEnd : public PortalFixture {
  protected:
    std::future<RunEnd> start_run(std::vector<JobRecord> rows) {
        return std::async(std::launch::async, [this, rows = std::move(rows)] {
            return automation->process_jobs(config(), run_rows(rows), control, kept);
        });
    }
};

TEST_F(EarlyEnd, StopLetsTheRowInProgressFinishRunsNoOtherAndChecksBoth) {
    // The first call is answered as completed and yet stays on the list.
    site.add_call({.serial = "TV1000S001", .complete_leaves_open = true});
    for (const char* serial : {"TV2000S002", "TV3000S003", "TV4000S004"})
        site.add_call({.serial = serial});
    log_in();

    auto run = start_run(rows_for({"TV1000S001", "TV2000S002", "TV3000S003", "TV4000S004"}));
    ASSERT_TRUE(wait_for_line("[2] 작업 시작: TV2000S002"));
    control.request_stop();
    ASSERT_EQ(run.wait_for(60s), std::future_status::ready);

    EXPECT_EQ(run.get(), RunEnd::stopped);
    const auto by_row = latest_results();
    ASSERT_EQ(by_row.size(), 2u) << "rows 3 and 4 get no result";
    EXPECT_TRUE(logged("완료 확인 시작: 완료한 2건을 목록에서 확인"));
    EXPECT_EQ(by_row.at(0).message, "확인 필요: 완료 후에도 목록에 남아 있음");
    EXPECT_EQ(by_row.at(1).message, "성공") << "the row in progress is finished, and checked";
    EXPECT_TRUE(site.call("TV2000S002").completed);
    for (const char* untouched : {"TV3000S003", "TV4000S004"})
        EXPECT_EQ(site.call(untouched).form_opens, 0) << untouched;
    EXPECT_EQ(log_lines().back(), "작업 중지: 남은 2건은 실행하지 않음");
    EXPECT_NE(automation->open_page(), nullptr) << "the browser stays open, as after any run";
}

TEST_F(EarlyEnd, AbortDuringASaveThatNeverAnswersEndsOnceTheWindowKillsTheBrowser) {
    site.add_call({.serial = "TV1000H001", .save_hangs = true});
    site.add_call({.serial = "TV2000H002"});
    log_in();

    auto run = start_run(
        {{{"serial_no", "TV1000H001"}, {"confirmer", "김철수"}}, {{"serial_no", "TV2000H002"}}});
    ASSERT_TRUE(wait_for_line("고객서명 확인(저장) 버튼 클릭 시도(1/2)"));
    control.request_abort();
    // The page hangs inside the save, where no step boundary comes: the run keeps the session.
    EXPECT_FALSE(automation->shutdown_within(500ms));
    EXPECT_EQ(run.wait_for(0s), std::future_status::timeout);

    const auto killed = std::chrono::steady_clock::now();
    automation->kill_browser_now();
    ASSERT_EQ(run.wait_for(5s), std::future_status::ready);
    EXPECT_LT(std::chrono::steady_clock::now() - killed, 2s) << "pending calls fail at once";
    EXPECT_EQ(run.get(), RunEnd::aborted);
    EXPECT_TRUE(automation->shutdown_within(2s));

    const auto by_row = latest_results();
    ASSERT_EQ(by_row.size(), 1u);
    EXPECT_EQ(by_row.at(0).message, "실패: 사용자가 중지함");
    EXPECT_FALSE(by_row.at(0).ok);
    EXPECT_TRUE(logged("작업 중지(사용자가 중지함): 남은 1건은 실행하지 않음"));
    EXPECT_EQ(site.call("TV2000H002").form_opens, 0);
    EXPECT_EQ(running_browsers(), 0);
    EXPECT_EQ(browser_profiles_left(), 0);
}

TEST_F(EarlyEnd, AnExpiredSessionEndsTheRunAtTheRowThatMeetsTheLoginForm) {
    for (const char* serial : {"TV1000E001", "TV2000E002", "TV3000E003", "TV4000E004"})
        site.add_call({.serial = serial});
    site.expire_sessions_after(2);
    log_in();

    EXPECT_EQ(
        automation->process_jobs(
            config(), run_rows(rows_for({"TV1000E001", "TV2000E002", "TV3000E003", "TV4000E004"})),
            control, kept),
        RunEnd::session_expired);
    auto by_row = latest_results();
    ASSERT_EQ(by_row.size(), 3u) << "row 4 gets no result";
    // The login form stands where the list would be checked: the completions stay to check.
    EXPECT_EQ(by_row.at(0).message, "성공 (확인 필요: 완료 확인 못 함)");
    EXPECT_EQ(by_row.at(1).message, "성공 (확인 필요: 완료 확인 못 함)");
    EXPECT_TRUE(logged("완료 확인 못 함: 로그인 세션 만료"));
    EXPECT_EQ(by_row.at(2).message, "실패: 로그인 세션 만료");
    EXPECT_TRUE(logged("[3] 실패: 로그인 세션 만료"));
    EXPECT_EQ(log_lines().back(), "작업 중지(로그인 세션 만료): 남은 1건은 실행하지 않음");
    EXPECT_EQ(site.call("TV3000E003").form_opens, 0);

    // The next run meets the login form as soon as it opens the list.
    const size_t reported = results().size();
    EXPECT_EQ(automation->process_jobs(config(), run_rows(rows_for({"TV4000E004"})), control, kept),
              RunEnd::session_expired);
    EXPECT_EQ(results().size(), reported);
    EXPECT_EQ(log_lines().back(), "작업 중지(로그인 세션 만료): 남은 1건은 실행하지 않음");
    EXPECT_EQ(site.call("TV4000E004").form_opens, 0);
}

TEST_F(EarlyEnd, ABrowserGoneMidRunEndsTheRunAndTheNextRunOpensANewOneFromTheSession) {
    const std::vector<const char*> serials = {"TV1000B001", "TV2000B002", "TV3000B003",
                                              "TV4000B004", "TV5000B005", "TV6000B006"};
    for (const char* serial : serials) site.add_call({.serial = serial});
    log_in();

    auto run = start_run(
        rows_for({serials[0], serials[1], serials[2], serials[3], serials[4], serials[5]}));
    ASSERT_TRUE(wait_for_line("[2] 작업 시작: TV2000B002"));
    // As a crash or a close by hand: the browser goes, and nobody asked the run to end.
    automation->kill_browser_now();
    ASSERT_EQ(run.wait_for(120s), std::future_status::ready);

    EXPECT_EQ(run.get(), RunEnd::browser_closed);
    auto by_row = latest_results();
    ASSERT_EQ(by_row.size(), 2u) << "rows 3 to 6 get no result";
    EXPECT_EQ(by_row.at(0).message, "성공 (확인 필요: 완료 확인 못 함)");
    EXPECT_EQ(by_row.at(1).message, "실패: 브라우저가 닫혔습니다");
    EXPECT_FALSE(by_row.at(1).ok);
    // The kill's own line may come from the test's thread after the run's last one.
    EXPECT_TRUE(logged("작업 중지(브라우저 닫힘): 남은 4건은 실행하지 않음"));
    EXPECT_EQ(running_browsers(), 0);
    EXPECT_EQ(browser_profiles_left(), 0) << "the dead browser is released at once";

    EXPECT_EQ(automation->process_jobs(
                  config(), run_rows(rows_for({serials[2], serials[3], serials[4], serials[5]})),
                  control, kept),
              RunEnd::finished);
    EXPECT_TRUE(logged("저장된 세션으로 스타트 준비 완료"));
    by_row = latest_results();
    for (int row = 0; row < 4; ++row) EXPECT_EQ(by_row.at(row).message, "성공") << row;
    EXPECT_EQ(site.call("TV2000B002").completions, 0) << "its row never reached its completion";
    for (const char* serial : {serials[0], serials[2], serials[3], serials[4], serials[5]})
        EXPECT_EQ(site.call(serial).completions, 1) << serial << ": completed once";
}

TEST_F(EarlyEnd, APortalOutageCostsNoRowAndAFailedSaveIsNeverTriedAgain) {
    const std::vector<const char*> serials = {"TV1000O001", "TV2000O002", "TV3000O003",
                                              "TV4000O004", "TV5000O005", "TV6000O006"};
    for (const char* serial : serials)
        site.add_call({.serial = serial, .save_status = serial == serials[4] ? 503 : 200});
    // After the second completion the portal answers 503 for a while, shorter than the first
    // wait before a retry.
    site.plan_outage({.after_completions = 2, .length = 4s});
    log_in();

    std::vector<JobRecord> rows;
    for (const char* serial : serials)
        rows.push_back({{"serial_no", serial}, {"confirmer", "김철수"}});
    EXPECT_EQ(automation->process_jobs(config(), run_rows(rows), control, kept), RunEnd::finished);

    EXPECT_TRUE(logged("[3] 포털 응답 없음 (503): 10초 후 다시 시도 (1/2)"));
    const auto by_row = latest_results();
    ASSERT_EQ(by_row.size(), 6u);
    for (int row : {0, 1, 2, 3, 5}) EXPECT_EQ(by_row.at(row).message, "성공") << row;
    // The save reached the portal: whatever it says next, the row is not run again.
    EXPECT_EQ(by_row.at(4).message, "실패: 저장 실패 (포털: HTTP 503)");
    EXPECT_FALSE(logged_starting("[5] 포털 응답 없음"));
    EXPECT_EQ(site.call(serials[4]).form_opens, 1);
    EXPECT_EQ(site.call(serials[4]).completions, 0);
    for (const char* serial : {serials[0], serials[1], serials[2], serials[3], serials[5]})
        EXPECT_EQ(site.call(serial).completions, 1) << serial;
}

TEST_F(EarlyEnd, TheCheckTrustsNoListThatDidNotLoad) {
    for (const char* serial : {"TV1000L001", "TV2000L002"}) site.add_call({.serial = serial});
    // The portal goes down with the last completion, before the list can be looked at.
    site.plan_outage({.after_completions = 2, .length = 60s});
    log_in();

    EXPECT_EQ(automation->process_jobs(config(), run_rows(rows_for({"TV1000L001", "TV2000L002"})),
                                       control, kept),
              RunEnd::finished);
    const auto by_row = latest_results();
    for (int row : {0, 1})
        EXPECT_EQ(by_row.at(row).message, "성공 (확인 필요: 완료 확인 못 함)") << row;
    EXPECT_TRUE(logged("완료 확인 못 함: 포털 응답 없음 (503)"));
}

TEST_F(EarlyEnd, ARowCutAfterItsCompletionWasPressedIsToCheckNotFailed) {
    // The completion goes through but says nothing, so the run waits for its dialog.
    site.add_call({.serial = "TV1000C001", .complete_dialogs = false});
    site.add_call({.serial = "TV2000C002"});
    log_in();

    auto run = start_run(rows_for({"TV1000C001", "TV2000C002"}));
    ASSERT_TRUE(wait_for_line("완료 버튼 클릭 완료: "));
    control.request_abort();
    ASSERT_EQ(run.wait_for(60s), std::future_status::ready);

    EXPECT_EQ(run.get(), RunEnd::aborted);
    const auto by_row = latest_results();
    ASSERT_EQ(by_row.size(), 1u);
    EXPECT_EQ(by_row.at(0).message, "확인 필요: 완료 버튼을 누른 뒤 중단됨");
    EXPECT_FALSE(by_row.at(0).ok);
    EXPECT_TRUE(logged("[1] 확인 필요: 완료 버튼을 누른 뒤 중단됨 (사용자가 중지함)"));
    EXPECT_EQ(site.call("TV1000C001").completions, 1) << "the portal did complete it";
}
