/*
 * Checks how locators find elements: CSS with the :visible and :has-text additions, XPath, roles
 * with accessible names, regex filters and picking by position. Most of it is one table run
 * against one page, where each row builds a locator and states its count and part of the first
 * match's text. The other tests cover behaviour over time: locators search anew at each use,
 * visibility is answered without waiting, and wrong selectors or several matches fail without
 * using up the timeout.
 */
#include "test_support.hpp"

#include <chrono>

namespace tavno::cdp::test {
namespace {

// The elements differ in just the points the rows ask about. li3, ghost and the aria-hidden button
// are hidden in three different ways; "더보기" is split over two elements; "My Call List" holds extra
// spaces and a line break, and "ÉCRAN Principal" a no-break space. Adding an element can change
// the counts of many rows.
const char* const kPage = R"HTML(<!doctype html><html><body>
<div id="root">
  <ul id="list">
    <li id="li1" class="card">first AB12345678 <a id="a1" href="#x">Start Work</a></li>
    <li id="li2" class="card">second ZZ99999999 <button id="b2">Start Work</button></li>
    <li id="li3" class="card" style="display:none">third CC11111111 <button id="b3">Start Work</button></li>
  </ul>
  <button id="more" class="btn_more">더<b>보기</b></button>
  <div id="tail" class="tail_btn"><button id="btn_submit">확인</button></div>
  <button id="ghost" style="visibility:hidden">ghost text</button>
  <div aria-hidden="true"><button id="hidden_from_at">Call List hidden</button></div>
  <nav><a id="call" href="#c">Call List</a> <a id="mycall" href="#m">My   Call
       List</a></nav>
  <input id="login" name="id" aria-label="아이디">
  <textarea id="confirmer" placeholder="확인자를 입력하세요"></textarea>
  <div role="button" id="divbtn" tabindex="0">Text 입력</div>
  <table><tr id="tr1"><td>row</td><td>SN12345678</td></tr></table>
  <button id="screen">ÉCRAN&nbsp;Principal</button>
</div>
</body></html>)HTML";

// The query is a function because a locator needs the page, which does not exist yet when the
// table is written.
struct Case {
    std::string name;
    std::function<Locator(Page&)> query;
    int count;
    std::string first_text;  // a part of the first match's inner text ("" when count is 0)
};

TEST(Selectors, TableOfSelectorForms) {
    Tab t = new_tab();
    Page& page = *t.page;
    page.goto_url(data_url(kPage));
    // Some counts need a second look. "start WORK" finds two buttons by :has-text, since li3's
    // hidden one counts, but the same name finds one by role, which leaves hidden elements out.
    // div:has-text("확인") matches both #root and #tail, the outer one first. The three cards share
    // one parent, so xpath=.. gives 1 and not 3.
    const std::vector<Case> cases = {
        {"css", [](Page& p) { return p.locator("li.card"); }, 3, "first AB12345678"},
        {"css list", [](Page& p) { return p.locator("#tail, #more"); }, 2, "더보기"},
        {"css :visible", [](Page& p) { return p.locator("li.card:visible"); }, 2, "first"},
        {"css :visible hides visibility:hidden",
         [](Page& p) { return p.locator("#ghost:visible"); }, 0, ""},
        {"css without :visible keeps hidden", [](Page& p) { return p.locator("#ghost"); }, 1, ""},
        {"descendant :visible",
         [](Page& p) { return p.locator("div.tail_btn #btn_submit:visible"); }, 1, "확인"},
        {"has-text across child elements",
         [](Page& p) { return p.locator("button:has-text(\"더보기\")"); }, 1, "더보기"},
        {"has-text case-insensitive",
         [](Page& p) { return p.locator("button:has-text('start WORK')"); }, 2, "Start Work"},
        {"has-text matches ancestors", [](Page& p) { return p.locator("div:has-text(\"확인\")"); },
         2, "first"},
        {"has-text folds white space",
         [](Page& p) { return p.locator("a:has-text(\"my call list\")"); }, 1, "My"},
        {"has-text plus :visible",
         [](Page& p) { return p.locator("li:has-text(\"Work\"):visible"); }, 2, "first"},
        {"xpath= absolute", [](Page& p) { return p.locator("xpath=//li"); }, 3, "first"},
        {"xpath=.. parent", [](Page& p) { return p.locator("#b2").locator("xpath=.."); }, 1,
         "second ZZ99999999"},
        {"xpath=../.. grandparent", [](Page& p) { return p.locator("#b2").locator("xpath=../.."); },
         1, "first"},
        {"xpath=.. of every card, once each",
         [](Page& p) { return p.locator("li").locator("xpath=.."); }, 1, "first"},
        {"within element", [](Page& p) { return p.locator("#li2").locator("button"); }, 1,
         "Start Work"},
        {"role link", [](Page& p) { return p.get_by_role("link"); }, 3, "Start Work"},
        {"role link name substring", [](Page& p) { return p.get_by_role("link", "Call List"); }, 2,
         "Call List"},
        {"role name folds white space and case",
         [](Page& p) { return p.get_by_role("link", "my call list"); }, 1, "My"},
        {"role excludes aria-hidden",
         [](Page& p) { return p.get_by_role("button", "Call List hidden"); }, 0, ""},
        {"role excludes display:none",
         [](Page& p) { return p.get_by_role("button", "Start Work"); }, 1, "Start Work"},
        {"role from ARIA attribute", [](Page& p) { return p.get_by_role("button", "Text 입력"); },
         1, "Text 입력"},
        {"role name folds case and spaces beyond ASCII",
         [](Page& p) { return p.get_by_role("button", "écran principal"); }, 1, "ÉCRAN"},
        {"role textbox", [](Page& p) { return p.get_by_role("textbox"); }, 2, ""},
        {"role textbox by placeholder",
         [](Page& p) { return p.get_by_role("textbox", "확인자를 입력하세요"); }, 1, ""},
        {"role textbox by aria-label", [](Page& p) { return p.get_by_role("textbox", "아이디"); },
         1, ""},
        {"role within card",
         [](Page& p) { return p.locator("#li1").get_by_role("link", "Start Work"); }, 1,
         "Start Work"},
        {"role scope itself excluded",
         [](Page& p) { return p.locator("#b2").get_by_role("button"); }, 0, ""},
        {"role within parent scope",
         [](Page& p) { return p.locator("#a1").locator("xpath=..").get_by_role("link", "start"); },
         1, "Start Work"},
        {"filter regex",
         [](Page& p) {
             // The groups on both sides demand that the number stands alone: it matches between
             // spaces in "second ZZ99999999 Start Work" but would not inside "AZZ999999990".
             return p.locator("li").filter_has_text("(^|[^A-Z0-9])ZZ99999999([^A-Z0-9]|$)");
         },
         1, "second"},
        {"filter regex is case-sensitive",
         [](Page& p) { return p.locator("li").filter_has_text("zz99999999"); }, 0, ""},
        {"filter regex on table row",
         [](Page& p) { return p.locator("tr").filter_has_text("SN12345678"); }, 1, "row"},
        {"filter keeps cells apart",
         [](Page& p) { return p.locator("tr").filter_has_text("rowSN"); }, 0, ""},
        {"filter then nth counts only the matches",
         [](Page& p) { return p.locator("li").filter_has_text("ZZ|CC").nth(1); }, 1, "third"},
        {"filter then nth past the matches",
         [](Page& p) { return p.locator("li").filter_has_text("ZZ|CC").nth(2); }, 0, ""},
        {"filter then nth from end",
         [](Page& p) { return p.locator("li").filter_has_text("AB|ZZ").nth(-1); }, 1, "second"},
        {"first", [](Page& p) { return p.locator("li").first(); }, 1, "first"},
        {"nth", [](Page& p) { return p.locator("li").nth(1); }, 1, "second"},
        {"nth from end", [](Page& p) { return p.locator("li").nth(-1); }, 1, "third"},
        {"nth past the end", [](Page& p) { return p.locator("li").nth(7); }, 0, ""},
        {"nth then role",
         [](Page& p) { return p.locator("li").nth(1).get_by_role("button", "Start Work"); }, 1,
         "Start Work"},
        {"nth past the end then role",
         [](Page& p) { return p.locator("li").nth(7).get_by_role("button"); }, 0, ""},
        {"first then role: the scope itself excluded",
         [](Page& p) { return p.locator("#b2").first().get_by_role("button"); }, 0, ""},
    };
    // Every row runs on the same loaded page, so queries must not change it. The trace names the
    // row when a check fails.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Locator loc = c.query(page);
        EXPECT_EQ(loc.count(), c.count) << loc.description();
        // An empty expected text means that there is no match, or that the match has no text to
        // compare, as with the input fields.
        if (c.count > 0 && !c.first_text.empty()) {
            // first() is needed because inner_text refuses a locator with several matches.
            EXPECT_NE(loc.first().inner_text(1000).find(c.first_text), std::string::npos)
                << loc.description();
        }
    }
}

// Covers no match, visibility:hidden, display:none and a visible element. The limit of 2 seconds
// is for all four calls together.
TEST(Selectors, IsVisibleDoesNotWaitAndIsFalseWithoutMatch) {
    Tab t = new_tab();
    t.page->goto_url(data_url(kPage));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(t.page->locator("#nothing-here").is_visible());
    EXPECT_FALSE(t.page->locator("#ghost").is_visible());
    EXPECT_FALSE(t.page->locator("#li3").is_visible());
    EXPECT_TRUE(t.page->locator("#li1").is_visible());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// A locator keeps the query and not the elements it found, so one object stays usable while the
// page changes under it.
TEST(Selectors, LocatorsResolveAfreshAtEachUse) {
    Tab t = new_tab();
    t.page->goto_url(data_url(kPage));
    Locator cards = t.page->locator("li.card");
    EXPECT_EQ(cards.count(), 3);
    t.page->evaluate(
        "() => { const li = document.createElement('li'); li.className = 'card'; li.textContent = "
        "'new'; "
        "document.querySelector('#list').appendChild(li); }");
    // The fourth card was added by the script after the locator was made and first used.
    EXPECT_EQ(cards.count(), 4);
    t.page->goto_url(data_url("<ul><li class=card>only</li></ul>"));
    // The same locator now searches a new document; an element remembered from the old one would
    // be of no use here.
    EXPECT_EQ(cards.count(), 1);
    EXPECT_EQ(cards.inner_text(1000), "only");
}

// A page that moves on by itself while the run waits: what a locator finds after the wait is the
// last document, never one the wait saw on the way.
TEST(Selectors, AWaitAcrossNavigationsLeavesLocatorsOnTheLastDocument) {
    TestServer server;
    server.html("/a", "<button id=go onclick=\"location = '/b'\">go</button>");
    // This page lasts only about 150 ms before it moves on to /c.
    server.html("/b", "<p class=page>b</p><script>setTimeout(() => location = '/c', 150)</script>");
    server.html("/c", "<p class=page>c</p>");
    Tab t = new_tab();
    t.page->goto_url(server.url("/a"));
    t.page->locator("#go").click();
    // Long enough for the click's navigation to /b and the timed one to /c, both of which happen
    // during this wait.
    t.page->wait_for_timeout(1500);
    // /b and /c carry the same class, so only the text tells which document answered; "b" would
    // mean a stale one.
    EXPECT_EQ(t.page->locator("p.page").inner_text(1000), "c");
    EXPECT_EQ(t.page->locator("#go").count(), 0);
}

// Acting on one element of several would be a guess, so the locator must match exactly one, and
// the error gives the count.
TEST(Selectors, ActingOnSeveralElementsFailsNamingTheCount) {
    Tab t = new_tab();
    t.page->goto_url(data_url(kPage));
    try {
        t.page->locator("li.card").click(1000);
        FAIL() << "expected an error";
    } catch (const TimeoutError& e) {
        // TimeoutError has its own handler ahead of the one for Error, so that waiting for the
        // matches to become fewer counts as a failure here.
        FAIL() << "expected a strictness error, got a timeout: " << e.what();
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("3 elements"), std::string::npos) << e.what();
    }
    // Reading is as strict as clicking: the page has three visible links.
    EXPECT_THROW(t.page->get_by_role("link").inner_text(1000), Error);
    // is_visible answers false for no match but throws for several.
    EXPECT_THROW(t.page->locator("li").is_visible(), Error);
    // Narrowing the same query to its first match makes the click acceptable.
    EXPECT_NO_THROW(t.page->locator("li.card").first().click(1000));
}

// A selector that cannot be parsed will not become valid by waiting, so the error must come at
// once and carry the reason.
TEST(Selectors, BadSelectorsFailAtOnceWithTheReason) {
    Tab t = new_tab();
    t.page->goto_url(data_url(kPage));
    const auto start = std::chrono::steady_clock::now();
    try {
        // The timeout of 3000 ms is above the 2 second limit at the end, so a click that waited it
        // out would fail the test.
        t.page->locator("li[[").click(3000);
        FAIL();
    } catch (const TimeoutError&) {
        FAIL() << "should not wait";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("valid selector"), std::string::npos) << e.what();
    }
    // :has-text is not accepted with a descendant part after it, and this is reported as an error
    // instead of counting 0.
    EXPECT_THROW(t.page->locator("li:has-text(\"x\") a").count(), Error);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// inner_text joins the text of child elements, and scrolling moves the page only when it has to.
TEST(Selectors, InnerTextAndScrollIntoView) {
    Tab t = new_tab();
    t.page->goto_url(data_url("<div style='height:3000px'>top</div><p id=far>far <b>away</b></p>"));
    EXPECT_EQ(t.page->locator("#far").inner_text(1000), "far away");
    EXPECT_EQ(t.page->evaluate("window.scrollY").get<double>(), 0);
    t.page->locator("#far").scroll_into_view_if_needed(1000);
    // The paragraph lies below a block of 3000 px, so it can only be brought into view by
    // scrolling far down.
    EXPECT_GT(t.page->evaluate("window.scrollY").get<double>(), 1000);
    const double y = t.page->evaluate("window.scrollY").get<double>();
    t.page->locator("#far").scroll_into_view_if_needed(1000);  // already in view: stays
    // The position before the second call is the reference: any movement at all fails.
    EXPECT_EQ(t.page->evaluate("window.scrollY").get<double>(), y);
}

}  // namespace
}  // namespace tavno::cdp::test
