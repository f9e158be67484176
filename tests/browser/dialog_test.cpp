/*
 * Drives a page whose buttons open JavaScript dialogs and checks who answers each dialog and what
 * the page's script gets back. The buttons write their outcome into the body's dataset, the
 * listeners on the C++ side record what they saw, and each test compares the two. Listeners run
 * inside driver calls on the calling thread, so a dialog that opens between calls waits for the
 * next one. A dialog that no listener is registered for is dismissed, while a beforeunload dialog
 * is let through even when its listener gives no answer.
 */
#include "test_support.hpp"

#include <thread>

namespace tavno::cdp::test {
namespace {

// Each button leaves its outcome in data-r as text. String() turns a dismissed confirm into
// "false" and a dismissed prompt into "null", while alert returns nothing and so writes a fixed
// text once it has been closed.
const char* const kPage = R"HTML(<!doctype html><body>
<button id="alert" onclick="alert('A-msg'); document.body.dataset.r = 'after-alert'">alert</button>
<button id="confirm" onclick="document.body.dataset.r = String(confirm('C-msg'))">confirm</button>
<button id="prompt" onclick="document.body.dataset.r = String(prompt('P-msg', 'def'))">prompt</button>
</body>)HTML";

std::string result(Page& page) {
    const auto r = page.evaluate("() => document.body.dataset.r ?? ''");
    return r.get<std::string>();
}

// How the test listens: for every dialog, for the next one only, or not at all.
enum class Listen { persistent, one_shot, none };

// One row clicks the button of its kind twice, so that a one-shot listener shows its effect on the
// first dialog and its absence on the second.
struct Case {
    std::string kind;
    Listen listen;
    std::string expected_first;   // page's result after the first dialog
    std::string expected_second;  // after a second dialog of the same kind
};

// Accepting gives true for confirm and the default text "def" for prompt; an unanswered dialog
// gives false and null. An alert ends the same way in both cases, so for it only the recorded
// calls tell the listeners apart.
TEST(Dialogs, TableOfKindsAndListeners) {
    const std::vector<Case> cases = {
        {"alert", Listen::persistent, "after-alert", "after-alert"},
        {"confirm", Listen::persistent, "true", "true"},
        {"prompt", Listen::persistent, "def", "def"},
        {"alert", Listen::one_shot, "after-alert", "after-alert"},
        {"confirm", Listen::one_shot, "true", "false"},  // the second goes unanswered: dismissed
        {"prompt", Listen::one_shot, "def", "null"},
        {"alert", Listen::none, "after-alert", "after-alert"},
        {"confirm", Listen::none, "false", "false"},
        {"prompt", Listen::none, "null", "null"},
    };
    // One page per way of listening (a persistent listener cannot be taken off a page).
    for (const Listen listen : {Listen::persistent, Listen::one_shot, Listen::none}) {
        Tab t = new_tab();
        Page& page = *t.page;
        page.goto_url(data_url(kPage));
        std::vector<std::string> seen;
        auto listener = [&seen](Dialog& d) {
            seen.push_back(d.type() + ":" + d.message());
            d.accept();
        };
        if (listen == Listen::persistent) page.on_dialog(listener);
        for (const auto& c : cases) {
            // The rows share one table but run on the page that matches their way of listening.
            if (c.listen != listen) continue;
            SCOPED_TRACE(c.kind + " / " + std::to_string(static_cast<int>(c.listen)));
            // The page and its listener outlive a row, so what earlier rows recorded has to go
            // before the calls are counted.
            seen.clear();
            // Armed anew for each row, and once only: the first click uses it up and the second
            // click finds no listener.
            if (listen == Listen::one_shot) page.once_dialog(listener);

            page.locator("#" + c.kind).click();
            EXPECT_EQ(result(page), c.expected_first);
            page.locator("#" + c.kind).click();
            EXPECT_EQ(result(page), c.expected_second);

            // Rebuilds the label from the kind: "confirm" gives "confirm:C-msg", matching the
            // page's 'C-msg'.
            const std::string expected_label =
                c.kind + ":" + static_cast<char>(std::toupper(c.kind[0])) + "-msg";
            // Two clicks reach a persistent listener twice, a one-shot listener once and no
            // listener zero times.
            const std::size_t calls = listen == Listen::persistent ? 2
                                      : listen == Listen::one_shot ? 1
                                                                   : 0;
            ASSERT_EQ(seen.size(), calls);
            for (const auto& label : seen) EXPECT_EQ(label, expected_label);
        }
    }
}

// Both listeners get the same dialog in the order they were added. The persistent one answers it,
// so the one-shot one meets a dialog that is already handled.
TEST(Dialogs, AcceptTwiceFailsAndListenersRunInOrder) {
    Tab t = new_tab();
    Page& page = *t.page;
    page.goto_url(data_url(kPage));
    std::vector<std::string> order;
    std::string second_error;
    page.on_dialog([&](Dialog& d) {
        order.push_back("persistent");
        d.accept();
    });
    page.once_dialog([&](Dialog& d) {
        order.push_back("once");
        // The error is caught inside the listener and kept as text, so that the click goes on and
        // the message can be checked afterwards.
        try {
            d.accept();
        } catch (const Error& e) {
            second_error = e.what();
        }
    });
    page.locator("#confirm").click();
    EXPECT_EQ(order, (std::vector<std::string>{"persistent", "once"}));
    EXPECT_NE(second_error.find("already handled"), std::string::npos) << second_error;
    EXPECT_EQ(result(page), "true");
    page.locator("#confirm").click();  // the one-shot listener is gone
    // Two entries came from the first click and one from the second, where only the persistent
    // listener was left.
    EXPECT_EQ(order.size(), 3u);
}

// A one-shot listener is used up by a dialog, not by a driver call: the wait and the script below
// raise none and must leave it armed.
TEST(Dialogs, OneShotListenerStaysArmedUntilADialogComes) {
    Tab t = new_tab();
    Page& page = *t.page;
    page.goto_url(data_url(kPage));
    int calls = 0;
    page.once_dialog([&](Dialog& d) {
        ++calls;
        d.accept();
    });
    page.wait_for_timeout(100);
    page.evaluate("1 + 1");
    EXPECT_EQ(calls, 0);
    page.locator("#confirm").click();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(result(page), "true");
}

// Compares thread ids to show that a listener needs no locking against the test's own code, both
// when a wait handles the dialog and when a script raises it.
TEST(Dialogs, ListenersRunOnTheDrivingThreadDuringWaitsAndScripts) {
    Tab t = new_tab();
    Page& page = *t.page;
    page.goto_url(data_url(kPage));
    std::vector<std::thread::id> threads;
    page.on_dialog([&](Dialog& d) {
        threads.push_back(std::this_thread::get_id());
        d.accept();
    });
    // The script only sets a timer and returns, so the alert opens about 100 ms later, inside the
    // 600 ms wait that follows.
    page.evaluate("() => { setTimeout(() => alert('later'), 100); }");
    page.wait_for_timeout(600);
    ASSERT_EQ(threads.size(), 1u);
    // A script that clicks a button raising a dialog returns once the dialog was answered.
    EXPECT_EQ(page.evaluate("() => { document.querySelector('#confirm').click(); return "
                            "document.body.dataset.r; }"),
              "true");
    ASSERT_EQ(threads.size(), 2u);
    for (const auto& id : threads) EXPECT_EQ(id, std::this_thread::get_id());
}

// Nothing answers a dialog while the program is outside the driver; the page's script stays
// blocked in confirm until the next call.
TEST(Dialogs, DialogOpenedWhileIdleIsAnsweredAtTheNextCall) {
    Tab t = new_tab();
    Page& page = *t.page;
    page.goto_url(data_url(kPage));
    int calls = 0;
    page.on_dialog([&](Dialog& d) {
        ++calls;
        d.accept();
    });
    page.evaluate(
        "() => { setTimeout(() => { document.body.dataset.r = String(confirm('idle')); }, 50); }");
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // not inside a driver call
    // The confirm opened after about 50 ms, well within the 400 ms sleep, yet the listener has not
    // run.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(result(page), "true");  // this call answers it first
    EXPECT_EQ(calls, 1);
}

// The page asks before it is left, and goto_url must still get through although the listener gives
// no answer.
TEST(Dialogs, BeforeUnloadIsAcceptedWithoutListener) {
    TestServer server;
    server.html("/a",
                "<body onbeforeunload='return \"leave?\"'><button id=b "
                "onclick='event.preventDefault()'>x</button>"
                "<script>window.addEventListener('beforeunload', e => { e.preventDefault(); "
                "e.returnValue = 'x'; });"
                "</script></body>");
    server.html("/b", "<title>B</title><body>b</body>");
    Tab t = new_tab();
    Page& page = *t.page;
    page.goto_url(server.url("/a"));
    std::vector<std::string> seen;
    page.on_dialog([&](Dialog& d) { seen.push_back(d.type()); });  // looks, does not answer
    page.locator("#b").click();  // a user gesture lets the page ask before unloading
    page.goto_url(server.url("/b"));
    EXPECT_EQ(page.evaluate("document.title"), "B");
    // The page asks through both the attribute and the event listener, but a single dialog is
    // expected for the one navigation.
    EXPECT_EQ(seen, std::vector<std::string>{"beforeunload"});
}

}  // namespace
}  // namespace tavno::cdp::test
