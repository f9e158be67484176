/*
 * Runs a PortalSite over real HTTP, and in the last test through a browser, and compares what it
 * answers with what it records. The fixture starts a site for each test; a test adds its calls,
 * signs in for a session cookie, then requests pages or posts forms and reads the outcome back
 * through site.call() or site.calls(). Calls are numbered from 1 in the order they were added, so
 * no=1 in an address is the first add_call(). Two tests stop the site themselves to see how a
 * request still open then ends.
 */
#include "portal_site.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <thread>

#include <nlohmann/json.hpp>

#include "browser/cdp.hpp"
#include "test_support.hpp"

using namespace tavno::testing;
using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// The site starts first and its address is read after, so that both steps fit into the one
// expression that initializes the fixture's client.
std::string started(PortalSite& site) {
    site.start();
    return site.base_url();
}

// gtest builds a new fixture object for each test, so calls added in one test cannot shift the
// numbers used in another.
class PortalSiteTest : public ::testing::Test {
  protected:
    // httplib does not follow redirects unless told to, so the caller sees the login's own 303
    // with its Location and Set-Cookie, not the page after it.
    httplib::Result log_in(const std::string& id, const std::string& password,
                           const std::string& prev) {
        return client.Post("/app/login.php",
                           httplib::Params{{"id", id}, {"passwd", password}, {"prev", prev}});
    }

    // The Cookie header that carries the session a login hands out.
    std::string sign_in() {
        const std::string set_cookie =
            log_in("tech01", "pw", "/app/")->get_header_value("Set-Cookie");
        // Only the name=value pair goes back in a Cookie header; the attributes after the first
        // semicolon stay out. "name=abc; HttpOnly" gives "name=abc", and without a semicolon the
        // whole value is kept.
        return set_cookie.substr(0, set_cookie.find(';'));
    }

    // Fetches one page of the open calls as JSON and keeps the serials in the order served. The
    // offset counts calls to skip, not pages; more, if given, takes the page's flag for whether
    // further calls follow.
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

    // Must stay declared before client: members are initialized in this order, and the client's
    // initializer starts this site. Destruction runs the other way, so the client goes first.
    PortalSite site;
    httplib::Client client{started(site)};
};

// Tries the pages and both posts without a valid session, then logs in and opens the same pages
// with the cookie handed out.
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
    // Unlike the pages, the list data and the two posts refuse with a plain 401 and no redirect.
    // They are sent here with no cookie at all, where the pages got an invented one.
    EXPECT_EQ(client.Get("/app/call_list_my_data.php?offset=0")->status, 401);
    const httplib::MultipartFormDataItems form = {{"cus_iden", "홍길동", "", ""}};
    EXPECT_EQ(client.Post("/app/work_report_save.php?no=1", form)->status, 401);
    EXPECT_EQ(client.Post("/app/work_report_complete.php?no=1", form)->status, 401);
    // A refused post has to leave the call as it was, neither counted as a save nor completed.
    EXPECT_EQ(site.calls()[0].saves, 0);
    EXPECT_FALSE(site.calls()[0].completed);

    std::vector<std::string> activity;
    // Set only after the refused requests, so that the list holds nothing but what the login and
    // the page views below report.
    site.set_activity_listener([&](const std::string& line) { activity.push_back(line); });
    const auto login = log_in("tech01", "s3cret", "/app/call_list_my.php");
    EXPECT_EQ(login->status, 303);
    EXPECT_EQ(login->get_header_value("Location"), "/app/call_list_my.php");
    const std::string set_cookie = login->get_header_value("Set-Cookie");
    EXPECT_THAT(set_cookie, HasSubstr("HttpOnly"));
    const std::string cookie = set_cookie.substr(0, set_cookie.find(';'));
    for (const auto& [page, login_page] : pages) {
        // The session comes second, behind an unrelated cookie, so the site has to find it by name
        // and cannot compare the header as a whole.
        const auto res = client.Get(page, {{"Cookie", "theme=dark; " + cookie}});
        EXPECT_EQ(res->status, 200) << page;
        EXPECT_THAT(res->body, HasSubstr(">Call List</a>")) << page;
        EXPECT_THAT(res->body, HasSubstr(">My Call List</a>")) << page;
    }
    // Stops the test here if there is no login to read, since the next lines index the first one.
    ASSERT_EQ(site.logins().size(), 1u);
    EXPECT_EQ(site.logins()[0].id, "tech01");
    EXPECT_EQ(site.logins()[0].password, "s3cret");
    // One matcher asks for exactly one line: the login is reported once, without its password, and
    // the page views add nothing.
    EXPECT_THAT(activity, ElementsAre(Not(HasSubstr("s3cret"))));
}

// A prev that is a path on this site becomes the Location, query included; everything else falls
// back to /app/.
TEST_F(PortalSiteTest, ALoginGoesOnOnlyToAPageOfThisSite) {
    // "//host" keeps the scheme but changes the host, and browsers read a backslash as a slash, so
    // both forms leave the site although they begin with "/". The CR LF case would put a header
    // line of its own into the response if it were copied into Location.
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
    // Five calls in pages of two: offset 0 gives the first two and more is true, offset 4 gives
    // the fifth alone and more is false.
    site.set_list({.page_size = 2});
    for (const char* serial : {"AAAA0001", "AAAA0002", "AAAA0003", "AAAA0004", "AAAA0005"})
        site.add_call({.serial = serial});
    const std::string cookie = sign_in();

    bool more = false;
    EXPECT_THAT(open_serials(cookie, 0, &more), ElementsAre("AAAA0001", "AAAA0002"));
    EXPECT_TRUE(more);
    EXPECT_THAT(open_serials(cookie, 4, &more), ElementsAre("AAAA0005"));
    EXPECT_FALSE(more);
    // The HTML page brings the first page of calls with it, so the second serial is in it and the
    // third is not.
    const auto first_page = client.Get("/app/call_list_my.php", {{"Cookie", cookie}});
    EXPECT_THAT(first_page->body, HasSubstr("AAAA0002"));
    EXPECT_THAT(first_page->body, Not(HasSubstr("AAAA0003")));

    // Completing the first call takes it out of the open ones, and offset 0 then starts at the
    // second: offsets count open calls, not all calls added.
    client.Post("/app/work_report_complete.php?no=1", {{"Cookie", cookie}},
                httplib::MultipartFormDataItems{{"handle", "", "", ""}});
    EXPECT_THAT(open_serials(cookie, 0), ElementsAre("AAAA0002", "AAAA0003"));

    // A page size of 0 turns paging off, so the four calls still open come at once.
    site.set_list({.page_size = 0});
    EXPECT_THAT(open_serials(cookie, 0, &more),
                ElementsAre("AAAA0002", "AAAA0003", "AAAA0004", "AAAA0005"));
    EXPECT_FALSE(more);
}

// Posts the same form as a save, a second save and a completion, and reads the record after each,
// to tell what is answered from what is stored. With save_dialogs = 1 only the first save brings
// an alert.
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
    // The kind picks the address, "save" or "complete". json::parse throws on an empty body, so
    // even a save without an alert has to be answered with JSON.
    const auto post = [&](const std::string& kind) {
        return json::parse(
            client.Post("/app/work_report_" + kind + ".php?no=1", {{"Cookie", cookie}}, form)
                ->body);
    };

    // nlohmann::json turns a list of pairs that start with a string into an object, so this
    // expects {"alert": "..."}.
    EXPECT_EQ(post("save"), json({{"alert", "저장되었습니다."}}));
    CallRecord record = site.call("AB12CD34");
    EXPECT_EQ(record.saves, 1);
    EXPECT_EQ(record.saves_stored, 1);
    // The confirmer is taken from the form's cus_iden.
    EXPECT_EQ(record.confirmer, "홍길동");
    EXPECT_EQ(record.fields.at("handle"), "미터 확인\n토너 교체");
    EXPECT_EQ(record.fields.at("act_cat"), "기타");
    // Of the eight parts, five are text: mov_time, act_cat, handle, cus_iden and sign_mode. The
    // three file inputs do not count as fields.
    EXPECT_EQ(record.fields.size(), 5u);
    // file2 and file3 have neither a file name nor content, which is how an untouched file input
    // arrives, so only file1 is kept.
    ASSERT_EQ(record.files.size(), 1u);
    EXPECT_EQ(record.files.at("file1").name, "보고서.pdf");
    EXPECT_EQ(record.files.at("file1").size, 1500u);
    EXPECT_FALSE(record.completed);

    EXPECT_EQ(post("save"), json::object()) << "only the first save answers";
    EXPECT_EQ(site.call("AB12CD34").saves, 2);
    EXPECT_EQ(site.call("AB12CD34").saves_stored, 2) << "stored though unanswered";

    EXPECT_EQ(post("complete"), json({{"alert", "완료 처리되었습니다."}}));
    record = site.call("AB12CD34");
    EXPECT_TRUE(record.completed);
    // The completion carries the same form but does not count as another save.
    EXPECT_EQ(record.saves, 2);
    // ElementsAre() without arguments matches only an empty list: the completed call has left the
    // open ones, while the Call List page shows the word for completed.
    EXPECT_THAT(open_serials(cookie, 0), ElementsAre());
    EXPECT_THAT(client.Get("/app/call_list.php", {{"Cookie", cookie}})->body, HasSubstr("완료"));
}

// Both settings act on completions. The first call stays open although its completion is answered
// as usual, and the sessions end with the second completion, counted over both calls and not per
// call.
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
    // completions counts the requests received and completed tells the state of the call, so 1 and
    // false can stand side by side.
    EXPECT_EQ(site.call("OPEN0001").completions, 1);
    EXPECT_FALSE(site.call("OPEN0001").completed);
    EXPECT_THAT(open_serials(cookie, 0), ElementsAre("OPEN0001", "SHUT0002"));

    EXPECT_EQ(complete(2)->status, 200) << "the completion that ends the sessions is answered";
    // Read from the site object, because the cookie no longer opens the portal at this point.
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
    // The save runs beside the test's own thread, so lines can arrive from another thread; the
    // lock keeps adding them apart from the final read.
    std::mutex activity_mutex;
    site.set_activity_listener([&](const std::string& line) {
        std::lock_guard lock(activity_mutex);
        activity.push_back(line);
    });
    const std::string cookie = sign_in();
    // The post blocks until the site stops, so it needs a thread and a client of its own while
    // this thread checks the record and calls stop().
    auto answer = std::async(std::launch::async, [&] {
        httplib::Client own(site.base_url());
        return own.Post("/app/work_report_save.php?no=1", {{"Cookie", cookie}},
                        httplib::MultipartFormDataItems{{"cus_iden", "홍길동", "", ""}});
    });
    // Running into the timeout is the wanted result. The 300 ms also give the save time to arrive
    // before its count is read on the next line.
    EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    EXPECT_EQ(site.call("HANGS001").saves, 1) << "received, never answered";

    // Stopping has to release the held request with a real 503. A connection that was merely
    // dropped would leave the result empty and fail the ASSERT_TRUE below.
    site.stop();
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    const auto res = answer.get();
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 503);
    std::lock_guard lock(activity_mutex);
    // The whole list in order: the login, then the first save marked as unanswered. The stop adds
    // no line about it.
    EXPECT_THAT(activity, ElementsAre("로그인: tech01", "저장 1회 (응답 없음): HANGS001"));
}

// Adds one call per setup and looks for the mark each leaves in its form page, where the page's
// script and a maintainer can find it.
TEST_F(PortalSiteTest, EachFormVariantMarksThePage) {
    // PLAIN001 is the baseline with both attributes empty. Several flags are joined by a space, as
    // in HIDDEN01; a missing option goes into data-missing-option and leaves the class empty, and
    // the busy time sits on the button instead of the body. Strings that end after the class leave
    // the rest of the tag open.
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
    // The portal numbers calls from 1 and the array counts from 0, hence no - 1 below.
    for (std::size_t no = 1; no <= std::size(cases); ++no) {
        const auto res =
            client.Get("/app/work_report.php?no=" + std::to_string(no), {{"Cookie", cookie}});
        EXPECT_THAT(res->body, HasSubstr(cases[no - 1].second)) << no;
        EXPECT_THAT(res->body, HasSubstr(cases[no - 1].first.serial)) << no;
    }
    EXPECT_EQ(site.call("PLAIN001").form_opens, 1);
    // With ten cases this is 11, the first number that belongs to no call.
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

// A connection to the listener that resets the first save, held with half a request sent.
int half_sent_save(unsigned short port) {
    const int connection = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(connection);
        // -1 means no connection or nothing sent; the test also uses it as the sign that the port
        // is closed.
        return -1;
    }
    // The head is complete but announces 100 body bytes and brings 2, so the listener goes on
    // waiting for 98 more.
    const std::string half =
        "POST /app/work_report_save.php?no=1 HTTP/1.1\r\nContent-Length: 100\r\n\r\nab";
    // MSG_NOSIGNAL makes a connection closed by the other side an error to return; otherwise
    // SIGPIPE would end the whole test program.
    if (::send(connection, half.data(), half.size(), MSG_NOSIGNAL) < 0) {
        ::close(connection);
        return -1;
    }
    // The caller owns the open descriptor. Closing it here would show the listener the end of the
    // stream and end the wait the test needs.
    return connection;
}

TEST_F(PortalSiteTest, AConnectionLeftHalfSentToTheResettingListenerHoldsNeitherTheSaveNorStop) {
    site.add_call({.serial = "RESET001", .save_fails_once = PassingFault::reset});
    // The form page names the listener's address in data-reset-save, which is where the port comes
    // from. The match keeps iterators into this string, so it has to be a variable that outlives
    // origin.
    const std::string form = client.Get("/app/work_report.php?no=1", {{"Cookie", sign_in()}})->body;
    std::smatch origin;
    ASSERT_TRUE(std::regex_search(
        form, origin, std::regex(R"re(data-reset-save="http://127\.0\.0\.1:(\d+)")re")));
    const auto port = static_cast<unsigned short>(std::stoi(origin[1]));
    const int connection = half_sent_save(port);
    ASSERT_GE(connection, 0);
    // By then the listener has taken the connection and waits for the rest of the request.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    const auto before = std::chrono::steady_clock::now();
    site.stop();
    // The listener gives a request 5 s and some 200 ms are gone, so waiting for that limit would
    // take about 4.8 s and break the 3 s bound.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3))
        << "stop() ends the listener at once, not after its limit on a request";
    ::close(connection);
    EXPECT_EQ(half_sent_save(port), -1) << "the listener's port is closed";
    // ResetListener reports a request only once its whole body has come, so this one never reaches
    // its callback.
    EXPECT_EQ(site.call("RESET001").saves, 0) << "half a request is no save";
}

// One press on the page and how it ended: the alert it raised ("": none) and how the request it
// sent ended ("HTTP 200", a network error; "": nothing was sent).
struct Press {
    // What to click: a CSS selector, or an XPath after "xpath=".
    std::string target;
    std::string alert;
    std::string request;
};

// A status other than 0 means that a response came. With 0 the failure text is what is left, and
// it is empty while the request is still under way.
std::string ending_of(const tavno::cdp::SentRequest& sent) {
    return sent.status != 0 ? "HTTP " + std::to_string(sent.status) : sent.failure;
}

// Each fault as the browser meets it on the portal's own pages, and what the portal kept of it.
TEST_F(PortalSiteTest, EachPortalFaultPlaysOutInTheBrowser) {
    // The defaults describe a call whose form was opened once and nothing else, so a case names
    // only what differs.
    struct Case {
        CallSetup call;
        // Opened from My Call List rather than at the form's address.
        bool from_list = false;
        // Typed into the page before the presses, by selector.
        std::map<std::string, std::string> fills{};
        std::vector<Press> presses{};
        // A script run on the page after the presses and what it gives; "": none.
        std::string probe{};
        nlohmann::ordered_json probed{};
        int form_opens = 1;
        int saves = 0;
        int saves_stored = 0;
        bool completed = false;
        // Fields of the latest submission the portal recorded; nullopt: not among them.
        std::map<std::string, std::optional<std::string>> fields{};
    };
    const std::string stored = "저장되었습니다.";
    const std::string save_error = "저장 중 오류가 발생했습니다. 잠시 후 다시 시도해 주세요.";
    const std::string missing = "필수 입력 항목(도착 시간)이 누락되었습니다.";
    // saves counts the attempts that reached the portal, saves_stored those it kept. REFUSE01 is
    // answered with HTTP 200 and still not stored, giving 1 and 0. ONCE0503 and ONCERST1 fail on
    // the first press and succeed on the second, giving 2 and 1; the 503 raises an alert on the
    // page, the reset none.
    const std::vector<Case> cases = {
        {.call = {.serial = "REFUSE01", .save_refusal_words = missing},
         .presses = {{"#btn_submit", missing, "HTTP 200"}},
         .saves = 1},
        {.call = {.serial = "WORDS001",
                  .save_alert = "접수 내용이 반영되었습니다",
                  .complete_alert = "작업 종료가 반영되었습니다"},
         .presses = {{"#btn_submit", "접수 내용이 반영되었습니다", "HTTP 200"},
                     {"#btn_close", "작업 종료가 반영되었습니다", "HTTP 200"}},
         .saves = 1,
         .saves_stored = 1,
         .completed = true},
        {.call = {.serial = "ONCE0503",
                  .error_box = true,
                  .save_fails_once = PassingFault::status_503},
         .presses = {{"#btn_submit", save_error, "HTTP 503"}, {"#btn_submit", stored, "HTTP 200"}},
         .saves = 2,
         .saves_stored = 1},
        {.call = {.serial = "ONCERST1", .save_fails_once = PassingFault::reset},
         .presses = {{"#btn_submit", "", "net::ERR_CONNECTION_RESET"},
                     {"#btn_submit", stored, "HTTP 200"}},
         .saves = 2,
         .saves_stored = 1},
        {.call = {.serial = "SHADOW01", .shadow_input = "c_meter"},
         .fills = {{"#work_report [name=c_meter]", "1500"}},
         .presses = {{"#btn_submit", stored, "HTTP 200"}},
         .probe = "[...document.getElementsByName('c_meter')].map("
                  "(input) => [input.value, input.getClientRects().length > 0, !!input.form])",
         .probed = {{"12000", false, false}, {"1500", true, true}},
         .saves = 1,
         .saves_stored = 1,
         .fields = {{"c_meter", "1500"}}},
        {.call = {.serial = "RENAME01", .renamed_field = "arr_time", .renamed_to = "arr_tm"},
         .presses = {{"#btn_submit", stored, "HTTP 200"}},
         .probe = "[document.querySelector('#work_report [name=arr_tm]').value, "
                  "document.getElementsByName('arr_time').length]",
         .probed = {"03:26", 0},
         .saves = 1,
         .saves_stored = 1,
         .fields = {{"arr_tm", "03:26"}, {"arr_time", std::nullopt}}},
        {.call = {.serial = "HANDBOX1", .already_handled = AlreadyHandled::box},
         .from_list = true,
         .presses = {{"xpath=//div[@class='call_item'][contains(., 'HANDBOX1')]//a",
                      "이미 처리된 접수입니다", ""}},
         .probe = "location.pathname",
         .probed = "/app/call_list_my.php",
         .form_opens = 0},
        {.call = {.serial = "HANDPAGE", .already_handled = AlreadyHandled::page},
         .probe = "[document.querySelector('p.message').textContent, document.forms.length]",
         .probed = {"이미 처리된 접수입니다", 0}},
    };
    // Added in the order of the cases, so cases[0] gets no=1, which the loop below relies on for
    // the form's address.
    for (const Case& c : cases) site.add_call(c.call);

    // Signed in once; each call gets a page of its own in the same context, so that a page still
    // going somewhere after its last press leaves the next call alone.
    tavno::cdp::test::Tab tab = tavno::cdp::test::new_tab();
    tab.page->goto_url(site.login_url());
    tab.page->locator("input[name=id]").fill("tech01");
    tab.page->locator("input[name=passwd]").fill("pw");
    tab.page->locator("button[type=submit]").click();
    // The link belongs to the signed-in pages, so finding it shows that the login went through
    // before other pages of this context use its session.
    tab.page->locator("a:has-text(\"My Call List\")").first().click();

    for (std::size_t no = 1; no <= cases.size(); ++no) {
        const Case& c = cases[no - 1];
        SCOPED_TRACE(c.call.serial);
        const std::unique_ptr<tavno::cdp::Page> own_page = tab.context->new_page();
        tavno::cdp::Page& page = *own_page;
        page.set_default_timeout(5000);
        std::vector<std::string> alerts;
        // Each dialog is accepted, since an open one blocks the page, but only alerts are kept, so
        // a confirmation is not taken for the outcome of a press. Set before the page is opened,
        // to cover dialogs raised while it loads.
        page.on_dialog([&](tavno::cdp::Dialog& dialog) {
            if (dialog.type() == "alert") alerts.push_back(dialog.message());
            dialog.accept();
        });
        // HANDBOX1 starts from the list because its alert comes there: the press must neither
        // leave the list nor open the form, hence form_opens = 0.
        page.goto_url(c.from_list
                          ? site.call_list_url()
                          : site.base_url() + "/app/work_report.php?no=" + std::to_string(no));
        for (const auto& [selector, text] : c.fills) page.locator(selector).fill(text);
        for (const Press& press : c.presses) {
            SCOPED_TRACE(press.target + " for " + press.alert + press.request);
            // Starts afresh for each press. sent() returns the first fetch it finds, so the second
            // press of ONCE0503 would otherwise be judged by the 503 of the first.
            page.watch_requests();
            // The list of alerts grows over all presses of a case, so a new one shows only against
            // the count before the click.
            const std::size_t alerts_before = alerts.size();
            page.locator(press.target).click();
            const auto sent = [&]() -> std::optional<tavno::cdp::SentRequest> {
                for (const tavno::cdp::SentRequest& request : page.watched_requests())
                    if (request.type == "Fetch") return request;
                return std::nullopt;
            };
            // Waits up to 10 s for the end this press should have: a new alert if one is expected,
            // otherwise a fetch with a status or a failure. The first press of ONCERST1 raises no
            // alert and ends the wait with its network error.
            page.wait_for_timeout_unless(10000, [&] {
                if (!press.alert.empty()) return alerts.size() > alerts_before;
                const auto request = sent();
                return request && (request->status != 0 || !request->failure.empty());
            });
            if (press.alert.empty()) {
                EXPECT_EQ(alerts.size(), alerts_before);
            } else {
                // Stops before back() would read an empty list.
                ASSERT_GT(alerts.size(), alerts_before);
                EXPECT_EQ(alerts.back(), press.alert);
            }
            // With no request expected, none of any type may appear, so a page load would fail
            // this as well as a fetch.
            if (press.request.empty()) {
                EXPECT_THAT(page.watched_requests(), ::testing::IsEmpty());
            } else {
                // Asked again after the wait, which may have ended on the alert without looking at
                // the request.
                const auto request = sent();
                ASSERT_TRUE(request);
                EXPECT_EQ(ending_of(*request), press.request);
            }
        }
        // For SHADOW01 the script gives value, visibility and form membership of each c_meter
        // input: the extra one holds 12000, unseen and outside a form, and the real one holds the
        // 1500 typed in.
        if (!c.probe.empty()) {
            EXPECT_EQ(page.evaluate(c.probe), c.probed);
        }
        const CallRecord record = site.call(c.call.serial);
        EXPECT_EQ(record.form_opens, c.form_opens);
        EXPECT_EQ(record.saves, c.saves);
        EXPECT_EQ(record.saves_stored, c.saves_stored);
        EXPECT_EQ(record.completed, c.completed);
        for (const auto& [name, value] : c.fields) {
            const auto field = record.fields.find(name);
            // A field that is not in the record becomes nullopt, so one comparison covers values
            // and absence: RENAME01 needs "03:26" under arr_tm and nothing under arr_time.
            EXPECT_EQ(field == record.fields.end() ? std::nullopt : std::optional(field->second),
                      value)
                << name;
        }
    }
}

}  // namespace
