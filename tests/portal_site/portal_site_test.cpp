#include "portal_site.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <future>
#include <mutex>

#include <nlohmann/json.hpp>

using namespace tavno::testing;
using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

std::string started(PortalSite& site) {
    site.start();
    return site.base_url();
}

class PortalSiteTest : public ::testing::Test {
  protected:
    httplib::Result log_in(const std::string& id, const std::string& password,
                           const std::string& prev) {
        return client.Post("/app/login.php",
                           httplib::Params{{"id", id}, {"passwd", password}, {"prev", prev}});
    }

    // The Cookie header that carries the session a login hands out.
    std::string sign_in() {
        const std::string set_cookie =
            log_in("tech01", "pw", "/app/")->get_header_value("Set-Cookie");
        return set_cookie.substr(0, set_cookie.find(';'));
    }

    std::vector<std::string> open_serials(const std::string& cookie, std::size_t offset,
                                          bool* more = nullptr) {
        const auto res = client.Get("/app/call_list_my_data.php?offset=" + std::to_string(offset),
                                    {{"Cookie", cookie}});
        const json page = json::parse(res->body);
        if (more) *more = page["more"];
        std::vector<std::string> serials;
        for (const json& card : page["calls"]) serials.push_back(card["serial"]);
        return serials;
    }

    PortalSite site;
    httplib::Client client{started(site)};
};

TEST_F(PortalSiteTest, OnlyTheSessionOfALoginOpensThePortal) {
    site.add_call({.serial = "AB12CD34"});
    // The client hands over Location decoded; the server sends the page's address encoded.
    const std::pair<std::string, std::string> pages[] = {
        {"/app/call_list.php", "/app/login.php?prev=/app/call_list.php"},
        {"/app/call_list_my.php", "/app/login.php?prev=/app/call_list_my.php"},
        {"/app/work_report.php?no=1", "/app/login.php?prev=/app/work_report.php?no=1"},
    };
    for (const auto& [page, login] : pages) {
        const auto res = client.Get(page, {{"Cookie", "PORTALSESSID=guessed"}});
        EXPECT_EQ(res->status, 302) << page;
        EXPECT_EQ(res->get_header_value("Location"), login) << page;
    }
    EXPECT_EQ(client.Get("/app/call_list_my_data.php?offset=0")->status, 401);
    const httplib::MultipartFormDataItems form = {{"cus_iden", "홍길동", "", ""}};
    EXPECT_EQ(client.Post("/app/work_report_save.php?no=1", form)->status, 401);
    EXPECT_EQ(client.Post("/app/work_report_complete.php?no=1", form)->status, 401);
    EXPECT_EQ(site.calls()[0].saves, 0);
    EXPECT_FALSE(site.calls()[0].completed);

    std::vector<std::string> activity;
    site.set_activity_listener([&](const std::string& line) { activity.push_back(line); });
    const auto login = log_in("tech01", "s3cret", "/app/call_list_my.php");
    EXPECT_EQ(login->status, 303);
    EXPECT_EQ(login->get_header_value("Location"), "/app/call_list_my.php");
    const std::string set_cookie = login->get_header_value("Set-Cookie");
    EXPECT_THAT(set_cookie, HasSubstr("HttpOnly"));
    const std::string cookie = set_cookie.substr(0, set_cookie.find(';'));
    for (const auto& [page, login_page] : pages) {
        const auto res = client.Get(page, {{"Cookie", "theme=dark; " + cookie}});
        EXPECT_EQ(res->status, 200) << page;
        EXPECT_THAT(res->body, HasSubstr(">Call List</a>")) << page;
        EXPECT_THAT(res->body, HasSubstr(">My Call List</a>")) << page;
    }
    ASSERT_EQ(site.logins().size(), 1u);
    EXPECT_EQ(site.logins()[0].id, "tech01");
    EXPECT_EQ(site.logins()[0].password, "s3cret");
    EXPECT_THAT(activity, ElementsAre(Not(HasSubstr("s3cret"))));
}

TEST_F(PortalSiteTest, ALoginGoesOnOnlyToAPageOfThisSite) {
    const std::pair<std::string, std::string> cases[] = {
        {"/app/call_list.php", "/app/call_list.php"},
        {"/app/work_report.php?no=2", "/app/work_report.php?no=2"},
        {"", "/app/"},
        {"https://elsewhere.example/", "/app/"},
        {"//elsewhere.example/", "/app/"},
        {"/\\elsewhere.example/", "/app/"},
        {"/app/\r\nSet-Cookie: x=1", "/app/"},
    };
    for (const auto& [prev, location] : cases)
        EXPECT_EQ(log_in("tech01", "pw", prev)->get_header_value("Location"), location) << prev;
}

TEST_F(PortalSiteTest, MyCallListComesInPagesOfOpenCalls) {
    site.set_list({.page_size = 2});
    for (const char* serial : {"AAAA0001", "AAAA0002", "AAAA0003", "AAAA0004", "AAAA0005"})
        site.add_call({.serial = serial});
    const std::string cookie = sign_in();

    bool more = false;
    EXPECT_THAT(open_serials(cookie, 0, &more), ElementsAre("AAAA0001", "AAAA0002"));
    EXPECT_TRUE(more);
    EXPECT_THAT(open_serials(cookie, 4, &more), ElementsAre("AAAA0005"));
    EXPECT_FALSE(more);
    const auto first_page = client.Get("/app/call_list_my.php", {{"Cookie", cookie}});
    EXPECT_THAT(first_page->body, HasSubstr("AAAA0002"));
    EXPECT_THAT(first_page->body, Not(HasSubstr("AAAA0003")));

    client.Post("/app/work_report_complete.php?no=1", {{"Cookie", cookie}},
                httplib::MultipartFormDataItems{{"handle", "", "", ""}});
    EXPECT_THAT(open_serials(cookie, 0), ElementsAre("AAAA0002", "AAAA0003"));

    site.set_list({.page_size = 0});
    EXPECT_THAT(open_serials(cookie, 0, &more),
                ElementsAre("AAAA0002", "AAAA0003", "AAAA0004", "AAAA0005"));
    EXPECT_FALSE(more);
}

TEST_F(PortalSiteTest, SavesAndTheCompletionAreRecordedAndAnswered) {
    site.add_call({.serial = "AB12CD34", .save_dialogs = 1});
    const std::string cookie = sign_in();
    // As a browser sends the form: text fields, one attached file and two empty file inputs.
    const httplib::MultipartFormDataItems form = {
        {"mov_time", "09:00", "", ""},
        {"act_cat", "기타", "", ""},
        {"handle", "미터 확인\n토너 교체", "", ""},
        {"file1", std::string(1500, 'x'), "보고서.pdf", "application/pdf"},
        {"file2", "", "", "application/octet-stream"},
        {"file3", "", "", "application/octet-stream"},
        {"cus_iden", "홍길동", "", ""},
        {"sign_mode", "text", "", ""},
    };
    const auto post = [&](const std::string& kind) {
        return json::parse(
            client.Post("/app/work_report_" + kind + ".php?no=1", {{"Cookie", cookie}}, form)
                ->body);
    };

    EXPECT_EQ(post("save"), json({{"alert", "저장되었습니다."}}));
    CallRecord record = site.call("AB12CD34");
    EXPECT_EQ(record.saves, 1);
    EXPECT_EQ(record.confirmer, "홍길동");
    EXPECT_EQ(record.fields.at("handle"), "미터 확인\n토너 교체");
    EXPECT_EQ(record.fields.at("act_cat"), "기타");
    EXPECT_EQ(record.fields.size(), 5u);
    ASSERT_EQ(record.files.size(), 1u);
    EXPECT_EQ(record.files.at("file1").name, "보고서.pdf");
    EXPECT_EQ(record.files.at("file1").size, 1500u);
    EXPECT_FALSE(record.completed);

    EXPECT_EQ(post("save"), json::object()) << "only the first save answers";
    EXPECT_EQ(site.call("AB12CD34").saves, 2);

    EXPECT_EQ(post("complete"), json({{"alert", "완료 처리되었습니다."}}));
    record = site.call("AB12CD34");
    EXPECT_TRUE(record.completed);
    EXPECT_EQ(record.saves, 2);
    EXPECT_THAT(open_serials(cookie, 0), ElementsAre());
    EXPECT_THAT(client.Get("/app/call_list.php", {{"Cookie", cookie}})->body, HasSubstr("완료"));
}

TEST_F(PortalSiteTest, ACompletionMayLeaveItsCallOpenAndSessionsEndAfterSomeCompletions) {
    site.add_call({.serial = "OPEN0001", .complete_leaves_open = true});
    site.add_call({.serial = "SHUT0002"});
    site.expire_sessions_after(2);
    const std::string cookie = sign_in();
    const auto complete = [&](int no) {
        return client.Post("/app/work_report_complete.php?no=" + std::to_string(no),
                           {{"Cookie", cookie}},
                           httplib::MultipartFormDataItems{{"handle", "", "", ""}});
    };

    EXPECT_EQ(json::parse(complete(1)->body), json({{"alert", "완료 처리되었습니다."}}));
    EXPECT_EQ(site.call("OPEN0001").completions, 1);
    EXPECT_FALSE(site.call("OPEN0001").completed);
    EXPECT_THAT(open_serials(cookie, 0), ElementsAre("OPEN0001", "SHUT0002"));

    EXPECT_EQ(complete(2)->status, 200) << "the completion that ends the sessions is answered";
    EXPECT_TRUE(site.call("SHUT0002").completed);
    const auto list = client.Get("/app/call_list_my.php", {{"Cookie", cookie}});
    EXPECT_EQ(list->status, 302);
    EXPECT_EQ(list->get_header_value("Location"), "/app/login.php?prev=/app/call_list_my.php");
    EXPECT_EQ(client.Get("/app/call_list_my.php", {{"Cookie", sign_in()}})->status, 200)
        << "a new login opens the portal again";
}

TEST_F(PortalSiteTest, AHangingSaveIsAnsweredOnlyWhenTheSiteStops) {
    site.add_call({.serial = "HANGS001", .save_hangs = true});
    std::vector<std::string> activity;
    std::mutex activity_mutex;
    site.set_activity_listener([&](const std::string& line) {
        std::lock_guard lock(activity_mutex);
        activity.push_back(line);
    });
    const std::string cookie = sign_in();
    auto answer = std::async(std::launch::async, [&] {
        httplib::Client own(site.base_url());
        return own.Post("/app/work_report_save.php?no=1", {{"Cookie", cookie}},
                        httplib::MultipartFormDataItems{{"cus_iden", "홍길동", "", ""}});
    });
    EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    EXPECT_EQ(site.call("HANGS001").saves, 1) << "received, never answered";

    site.stop();
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    const auto res = answer.get();
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 503);
    std::lock_guard lock(activity_mutex);
    EXPECT_THAT(activity, ElementsAre("로그인: tech01", "저장 1회 (응답 없음): HANGS001"));
}

TEST_F(PortalSiteTest, EachFormVariantMarksThePage) {
    const std::pair<CallSetup, std::string> cases[] = {
        {{.serial = "PLAIN001"}, "<body class=\"\" data-missing-option=\"\">"},
        {{.serial = "VALUES01", .option_values_only = true}, "<body class=\"option_values_only\""},
        {{.serial = "HIDDEN01", .save_button_hidden = true, .complete_button_hidden = true},
         "<body class=\"save_hidden complete_hidden\""},
        {{.serial = "SILENT01", .complete_dialogs = false}, "<body class=\"complete_silent\""},
        {{.serial = "HANGS001", .save_hangs = true}, "<body class=\"save_hangs\""},
        {{.serial = "NOINST01", .missing_option = "설치"},
         "<body class=\"\" data-missing-option=\"설치\">"},
        {{.serial = "COVER001", .buttons_covered = true}, "<body class=\"buttons_covered\""},
        {{.serial = "NOTICE01", .notice_layer = true}, "<body class=\"notice_layer\""},
        {{.serial = "STUCK001", .stuck_layer = true}, "<body class=\"stuck_layer\""},
        {{.serial = "BUSY0001", .complete_busy_ms = 12000},
         "<button type=\"button\" id=\"btn_close\" data-busy-ms=\"12000\">"},
    };
    for (const auto& [setup, body] : cases) site.add_call(setup);
    const std::string cookie = sign_in();
    for (std::size_t no = 1; no <= std::size(cases); ++no) {
        const auto res =
            client.Get("/app/work_report.php?no=" + std::to_string(no), {{"Cookie", cookie}});
        EXPECT_THAT(res->body, HasSubstr(cases[no - 1].second)) << no;
        EXPECT_THAT(res->body, HasSubstr(cases[no - 1].first.serial)) << no;
    }
    EXPECT_EQ(site.call("PLAIN001").form_opens, 1);
    const std::string past_the_last = std::to_string(std::size(cases) + 1);
    EXPECT_EQ(client.Get("/app/work_report.php?no=" + past_the_last, {{"Cookie", cookie}})->status,
              404);
}

TEST_F(PortalSiteTest, SetUpTextReachesThePagesAsTextOnly) {
    site.add_call({.serial = "AB12CD34", .customer = "</script><b>고객", .model = "\"M\""});
    const std::string cookie = sign_in();
    const std::string list = client.Get("/app/call_list_my.php", {{"Cookie", cookie}})->body;
    EXPECT_THAT(list, Not(HasSubstr("</script><b>")));
    EXPECT_THAT(list, HasSubstr("\\u003c/script>\\u003cb>고객"));
    const std::string form = client.Get("/app/work_report.php?no=1", {{"Cookie", cookie}})->body;
    EXPECT_THAT(form, HasSubstr("&lt;/script&gt;&lt;b&gt;고객"));
    EXPECT_THAT(form, HasSubstr("&quot;M&quot;"));
}

}  // namespace
