/*
 * Checks how long page and locator actions wait and what their errors say when they give up. Most
 * tests run an action through timeout_message, which turns the outcome into a string and can
 * report the time taken, then compare both with the limit that was set. The pages are built so
 * that each target fails for one expected reason: absent, hidden, disabled or covered. Navigation
 * failures and a plain wait are tested too, and upper time bounds leave slack for a busy machine.
 */
#include "test_support.hpp"

#include <chrono>

namespace tavno::cdp::test {
namespace {

using Clock = std::chrono::steady_clock;

// Turns every outcome into text, so a test can search one string. took is written only on a
// timeout; after success or another error it keeps the caller's value, and a zero there fails a
// lower bound check.
std::string timeout_message(const std::function<void()>& action, Clock::duration* took = nullptr) {
    const auto start = Clock::now();
    try {
        action();
    } catch (const TimeoutError& e) {
        if (took) *took = Clock::now() - start;
        return e.what();
    } catch (const std::exception& e) {
        return std::string("not a timeout: ") + e.what();
    }
    return "no error";
}

TEST(Timeouts, ClickNamesWhatItWaitedFor) {
    Tab t = new_tab();
    Page& page = *t.page;
    // The cover is 300 by 100 pixels at the top left and comes later in the document, so it is
    // painted over #under at (10, 10). The #off button lies beneath it as well, yet is expected to
    // report "not enabled": that state takes precedence over being covered.
    page.goto_url(data_url(
        "<button id=hidden style='display:none'>h</button>"
        "<button id=off disabled>off</button>"
        "<button id=under style='position:absolute;top:10px;left:10px'>under</button>"
        "<div id=cover "
        "style='position:absolute;top:0;left:0;width:300px;height:100px;background:#eee'></div>"));
    struct Case {
        std::string selector;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"#missing", "no element matches"},
        {"#hidden", "not visible"},
        {"#off", "not enabled"},
        {"#under", "<div id=\"cover\"> intercepts pointer events"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selector);
        Clock::duration took{};
        // A missing element counts as something to wait for, so all four cases must use up the
        // whole 400 ms and then give the limit, the reason and the selector.
        const std::string msg =
            timeout_message([&] { page.locator(c.selector).click(400); }, &took);
        EXPECT_NE(msg.find("Timeout 400ms exceeded"), std::string::npos) << msg;
        EXPECT_NE(msg.find(c.expected), std::string::npos) << msg;
        EXPECT_NE(msg.find(c.selector), std::string::npos) << msg;
        // The lower bound shows that the click did not give up early, the upper one that it
        // stopped within 1100 ms of its limit.
        EXPECT_GE(took, std::chrono::milliseconds(400));
        EXPECT_LT(took, std::chrono::milliseconds(1500));
    }
}

TEST(Timeouts, TryClickLooksOnceAndClicksOnlyWhatCanTakeTheClickNow) {
    Tab t = new_tab();
    Page& page = *t.page;
    // #ready has a top margin of 150 px, which puts it below the 100 px high cover. The hidden and
    // covered buttons count clicks too, so one that was pressed in spite of its state would show
    // in the total.
    page.goto_url(data_url(
        "<button id=hidden style='display:none' onclick='clicks++'>h</button>"
        "<button id=off disabled>off</button>"
        "<button id=under style='position:absolute;top:10px;left:10px' "
        "onclick='clicks++'>under</button>"
        "<div id=cover "
        "style='position:absolute;top:0;left:0;width:300px;height:100px;background:#eee'></div>"
        "<button id=ready style='margin-top:150px' onclick='clicks++'>ready</button>"
        "<script>var clicks = 0;</script>"));
    struct Case {
        std::string selector;
        bool pressed;
        bool absent;
        bool hidden;
        bool covered;
        std::string reason;
    };
    // #off sets none of the flags: a disabled button is told apart only by its reason. A
    // successful press leaves the reason empty.
    const std::vector<Case> cases = {
        {"#missing", false, true, false, false, "no element matches"},
        {"#hidden", false, false, true, false, "element is not visible"},
        {"#off", false, false, false, false, "element is not enabled"},
        {"#under", false, false, false, true, "<div id=\"cover\"> intercepts pointer events"},
        {"#ready", true, false, false, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selector);
        const auto start = Clock::now();
        // The limit is 2000 ms and the bound 1000 ms, so a try that waited out its limit would
        // fail here.
        const ClickTry tried = page.locator(c.selector).try_click(2000);
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000)) << "it never waits";
        EXPECT_EQ(tried.pressed, c.pressed);
        EXPECT_FALSE(tried.unconfirmed);
        EXPECT_EQ(tried.absent, c.absent);
        EXPECT_EQ(tried.hidden, c.hidden);
        EXPECT_EQ(tried.covered, c.covered);
        EXPECT_EQ(tried.reason, c.reason);
    }
    EXPECT_EQ(page.evaluate("clicks"), 1) << "only the ready button took a click";
}

TEST(Timeouts, DefaultTimeLimitAppliesToActionsWithoutOne) {
    Tab t = new_tab();
    // Replaces the 5000 ms set by new_tab, so the 300 in the messages can only come from this
    // call.
    t.page->set_default_timeout(300);
    t.page->goto_url(data_url("<p>nothing</p>"));
    Clock::duration took{};
    const std::string msg =
        timeout_message([&] { t.page->locator("input[name=\"id\"]").fill("x"); }, &took);
    EXPECT_NE(msg.find("locator.fill: Timeout 300ms exceeded"), std::string::npos) << msg;
    EXPECT_LT(took, std::chrono::milliseconds(1200));
    // A locator found by role must follow the page's default just as one found by selector does.
    EXPECT_NE(timeout_message([&] {
                  t.page->get_by_role("button", "Start Work").click();
              }).find("Timeout 300ms"),
              std::string::npos);
    // The paragraph exists, so an action with its own limit returns normally and timeout_message
    // reports "no error".
    EXPECT_NE(timeout_message([&] { t.page->locator("p").inner_text(200); }).find("no error"),
              std::string::npos);
}

TEST(Timeouts, GotoFailsOnTimeLimitAndNavigationErrors) {
    TestServer server;
    server.handle("/slow", [](const httplib::Request&, httplib::Response& res) {
        // Three times the 500 ms limit, so the navigation has to give up before any response
        // arrives.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        res.set_content("<p>late</p>", "text/html");
    });
    server.html("/ok", "<title>ok</title>");
    Tab t = new_tab();
    Page& page = *t.page;
    page.set_default_timeout(500);
    const std::string msg = timeout_message([&] { page.goto_url(server.url("/slow")); });
    EXPECT_NE(msg.find("page.goto: Timeout 500ms exceeded"), std::string::npos) << msg;
    EXPECT_NE(msg.find("/slow"), std::string::npos) << msg;

    // The late response may still be pending here; the page must be able to navigate again after a
    // timeout.
    page.set_default_timeout(5000);
    page.goto_url(server.url("/ok"));
    EXPECT_EQ(page.evaluate("document.title"), "ok");
    std::string closed_origin;
    {
        TestServer gone;
        // The server stops at the end of the block, leaving a port on which nothing listens.
        closed_origin = gone.origin();
    }
    try {
        page.goto_url(closed_origin + "/");
        // FAIL is reached when the navigation succeeds. A refused connection must be reported as
        // such, so running into the time limit counts as a failure too.
        FAIL();
    } catch (const TimeoutError& e) {
        FAIL() << e.what();
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("ERR_CONNECTION_REFUSED"), std::string::npos)
            << e.what();
    }
    try {
        page.goto_url("not a url");
        // Only ProtocolError is caught; an error of an unrelated type escapes and fails the test.
        FAIL();
    } catch (const ProtocolError& e) {
        EXPECT_NE(std::string(e.what()).find("invalid URL"), std::string::npos) << e.what();
    }
}

TEST(Timeouts, WaitForTimeoutWaitsThatLong) {
    Tab t = new_tab();
    const auto start = Clock::now();
    t.page->wait_for_timeout(250);
    const auto took = Clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(250));
    // Allows 350 ms beyond the requested wait for the round trip and scheduling.
    EXPECT_LT(took, std::chrono::milliseconds(600));
}

}  // namespace
}  // namespace tavno::cdp::test
