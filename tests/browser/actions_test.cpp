/*
 * Checks page actions against a live browser tab: filling, choosing options, uploading, clicking,
 * evaluating script, scrolling and pressing keys. Each test opens its own tab, loads a small page
 * from a data URL, acts on it through the page or a locator, and then reads the result back with
 * evaluate, so the page's own state is the witness. The form page also records its input and
 * change events in window.log, which take_log hands over and empties between steps. Expected
 * failures get a short time limit in most places and are often checked by their message too.
 */
#include "test_support.hpp"

#include <chrono>
#include <fstream>

namespace fs = std::filesystem;

namespace tavno::cdp::test {
namespace {

// The listeners sit on the document in the capture phase, so one pair sees the events of all the
// fields. An editable div has no value, hence the fallback to its textContent. The second real
// option is written with blanks around its label on purpose.
const char* const kForm = R"HTML(<!doctype html><body>
<input id="text" name="mov_time" value="old">
<input id="date" type="date">
<input id="check" type="checkbox">
<input id="ro" readonly value="fixed">
<input id="off" disabled>
<textarea id="area">old text</textarea>
<div id="editable" contenteditable="true">old <b>rich</b></div>
<select id="sel" name="vis_cat"><option value="">-</option><option value="v1">정기점검</option><option value="v2"> 기타 </option></select>
<input id="file" type="file">
<script>
  window.log = [];
  for (const type of ['input', 'change']) {
    document.addEventListener(type, (e) => {
      log.push({ type, id: e.target.id, trusted: e.isTrusted, value: e.target.value ?? e.target.textContent });
    }, true);
  }
</script>
</body>)HTML";

// Swapping in a new array makes the next call return only what happened since this one. The page's
// listeners look up log at each event, so they go on writing into the new array.
nlohmann::ordered_json take_log(Page& page) {
    return page.evaluate("() => { const l = window.log; window.log = []; return l; }");
}

TEST(Actions, FillTypesIntoInputsTextareasAndEditables) {
    Tab t = new_tab();
    Page& page = *t.page;
    page.goto_url(data_url(kForm));

    // The field starts with "old", so reading exactly "12:30" also shows that fill replaces the
    // text rather than adding to it.
    page.locator("#text").fill("12:30");
    EXPECT_EQ(page.evaluate("document.querySelector('#text').value"), "12:30");
    auto log = take_log(page);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back()["type"], "input");
    // An event dispatched by page script has isTrusted false; true means that the browser itself
    // produced it from input.
    EXPECT_EQ(log.back()["trusted"], true);
    EXPECT_EQ(log.back()["value"], "12:30");

    page.locator("#area").fill("작업 내용\n두 줄");
    EXPECT_EQ(page.evaluate("document.querySelector('#area').value"), "작업 내용\n두 줄");
    EXPECT_EQ(take_log(page).back()["type"], "input");

    // The old content holds a nested bold element; textContent equal to the new text alone shows
    // that it went too.
    page.locator("#editable").fill("새 서명");
    EXPECT_EQ(page.evaluate("document.querySelector('#editable').textContent"), "새 서명");

    page.locator("#text").fill("");
    EXPECT_EQ(page.evaluate("document.querySelector('#text').value"), "");

    // Drops the events of the fills above, which would otherwise mix with those of the date field.
    take_log(page);
    page.locator("#date").fill("2024-05-06");
    EXPECT_EQ(page.evaluate("document.querySelector('#date').value"), "2024-05-06");
    log = take_log(page);
    // Filtered by id because the text field, edited just before, can still fire its own change
    // event when the focus leaves it.
    std::vector<std::string> date_events;
    for (const auto& e : log)
        if (e["id"] == "date") date_events.push_back(e["type"].get<std::string>());
    EXPECT_EQ(date_events, (std::vector<std::string>{"input", "change"}));

    EXPECT_THROW(page.locator("#check").fill("x"), Error);
    // A read-only or disabled field ends in a TimeoutError whose message names the state that
    // stood in the way; 300 ms keeps that wait short. FAIL() returns from the test when nothing
    // was thrown.
    try {
        page.locator("#ro").fill("x", 300);
        FAIL();
    } catch (const TimeoutError& e) {
        EXPECT_NE(std::string(e.what()).find("not editable"), std::string::npos) << e.what();
    }
    try {
        page.locator("#off").fill("x", 300);
        FAIL();
    } catch (const TimeoutError& e) {
        EXPECT_NE(std::string(e.what()).find("not enabled"), std::string::npos) << e.what();
    }
}

TEST(Actions, SelectOptionByLabelOrValueFiresInputThenChange) {
    Tab t = new_tab();
    Page& page = *t.page;
    page.goto_url(data_url(kForm));
    page.locator("select[name=\"vis_cat\"]").select_option_by_label("정기점검");
    EXPECT_EQ(page.evaluate("document.querySelector('#sel').value"), "v1");
    auto log = take_log(page);
    // Exactly two, so a choice that fired either event twice fails here; being an ASSERT, it also
    // guards the indexing below.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0]["type"], "input");
    EXPECT_EQ(log[1]["type"], "change");
    EXPECT_EQ(log[1]["value"], "v1");

    page.locator("#sel").select_option_by_label("기타");  // the label is the folded text
    EXPECT_EQ(page.evaluate("document.querySelector('#sel').value"), "v2");
    page.locator("#sel").select_option_by_value("v1");
    EXPECT_EQ(page.evaluate("document.querySelector('#sel').value"), "v1");
    try {
        page.locator("#sel").select_option_by_label("없는 항목", 300);
        FAIL();
    } catch (const TimeoutError& e) {
        EXPECT_NE(std::string(e.what()).find("없는 항목"), std::string::npos) << e.what();
    }
    EXPECT_THROW(page.locator("#text").select_option_by_value("v1", 300), Error);
}

TEST(Actions, SelectOptionTakesTheLabelBeforeAValueAndWaitsOnceForNeither) {
    // One option's value is another option's label.
    const char* const crossed = R"HTML(<!doctype html><body><select id="s">
<option value="기타">01. 서비스</option><option value="v2">기타</option><option value="v3">03</option>
</select></body>)HTML";
    Tab t = new_tab();
    Page& page = *t.page;
    page.goto_url(data_url(crossed));
    // The first text is the value of option one and the label of option two: the label must win,
    // giving "v2", where a value-first search would give "기타". "v3" is no label, so it falls
    // through to the value. Each case expects another value than the one selected before it, so a
    // call that does nothing cannot pass.
    const struct {
        const char* text;
        OptionMatch match;
        const char* value;
    } cases[] = {
        {"기타", OptionMatch::label, "v2"},
        {"01. 서비스", OptionMatch::label, "기타"},
        {"v3", OptionMatch::value, "v3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(page.locator("#s").select_option(c.text), c.match) << c.text;
        EXPECT_EQ(page.evaluate("document.querySelector('#s').value"), c.value) << c.text;
    }
    const auto started = std::chrono::steady_clock::now();
    try {
        page.locator("#s").select_option("없는 항목", 400);
        FAIL();
    } catch (const TimeoutError& e) {
        EXPECT_NE(std::string(e.what()).find("no option with value \"없는 항목\""),
                  std::string::npos)
            << e.what();
    }
    // Two waits of 400 ms in a row would take at least 800 ms, so the bound tells one shared limit
    // from two.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(800))
        << "one time limit, not one for the label and another for the value";
}

TEST(Actions, SetInputFilesUploadsTheFileAndRefusesAMissingOne) {
    const fs::path file = test_temp_dir() / "첨부.pdf";
    {
        // The inner block closes the stream, so the content is on disk before the browser reads
        // it.
        std::ofstream out(file, std::ios::binary);
        out << "%PDF-1.4 test";
    }
    Tab t = new_tab();
    Page& page = *t.page;
    page.goto_url(data_url(kForm));
    page.locator("#file").set_input_files(file);
    // Reading the text in the page shows that the content arrives, not just the name.
    const auto info = page.evaluate(
        "async () => { const f = document.querySelector('#file').files[0]; return { name: f.name, "
        "text: await f.text() }; }");
    EXPECT_EQ(info["name"], "첨부.pdf");
    EXPECT_EQ(info["text"], "%PDF-1.4 test");
    auto log = take_log(page);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0]["type"], "input");
    EXPECT_EQ(log[1]["type"], "change");

    try {
        page.locator("#file").set_input_files(test_temp_dir() / "no-such-file.pdf");
        FAIL();
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("does not exist"), std::string::npos) << e.what();
    }
    EXPECT_THROW(page.locator("#text").set_input_files(file, 300), Error);
}

TEST(Actions, ClickUsesTrustedMouseEventsAtTheCentre) {
    Tab t = new_tab();
    Page& page = *t.page;
    // The tall block pushes the button 2000 px down, so click has to scroll to it. Positions are
    // stored relative to the target's box, which makes them independent of the scroll offset.
    page.goto_url(data_url(
        "<div style='height:2000px'></div>"
        "<button id=b style='position:relative;width:100px;height:40px'>go</button>"
        "<script>window.events = []; for (const t of ['mousemove','mousedown','mouseup','click'])"
        " document.addEventListener(t, e => { const r = e.target.getBoundingClientRect();"
        " events.push([t, e.isTrusted, e.target.id, e.clientX - r.left, e.clientY - r.top]); "
        "});</script>"));
    page.locator("#b").click();
    const auto events = page.evaluate("window.events.filter(e => e[2] === 'b')");
    // At least press, release and click; the number of moves is left open.
    ASSERT_GE(events.size(), 3u);
    std::vector<std::string> kinds;
    for (const auto& e : events) {
        kinds.push_back(e[0].get<std::string>());
        EXPECT_EQ(e[1], true);
    }
    EXPECT_EQ(kinds.back(), "click");
    // The button is 100 by 40 px, so its centre is at 50, 20; one pixel is allowed for rounding.
    EXPECT_NEAR(events.back()[3].get<double>(), 50, 1);
    EXPECT_NEAR(events.back()[4].get<double>(), 20, 1);
}

TEST(Actions, EvaluateExpressionsFunctionsAndArguments) {
    Tab t = new_tab();
    Page& page = *t.page;
    page.goto_url(data_url("<title>T</title>"));
    EXPECT_EQ(page.evaluate("1 + 2"), 3);
    EXPECT_EQ(page.evaluate("document.title"), "T");
    EXPECT_TRUE(page.evaluate("window.scrollBy(0, 0)")
                    .is_object());  // Chromium's scroll methods now return a promise
    EXPECT_TRUE(page.evaluate("(() => { window.x = 1; })()").is_null());
    // Comparing the dump also pins the member order: with sorted keys "h" would come before "y".
    EXPECT_EQ(
        page.evaluate("() => ({ y: window.scrollY, h: 1, nested: { ok: true, s: '가' } })").dump(),
        R"({"y":0,"h":1,"nested":{"ok":true,"s":"가"}})");
    EXPECT_EQ(page.evaluate("function () { return 7; }"), 7);
    EXPECT_EQ(
        page.evaluate("async () => { await new Promise(r => setTimeout(r, 10)); return 'done'; }"),
        "done");
    // The argument travels as JSON data: quotes and script text stay inert.
    const std::string tricky = "'); window.hacked = true; ('\"\\";
    EXPECT_EQ(page.evaluate("(s) => s", tricky), tricky);
    EXPECT_EQ(page.evaluate("(o) => o.list.length + o.n", {{"list", {1, 2, 3}}, {"n", 4}}), 7);
    // Getting the text back unchanged is not enough; this shows that the statement inside it never
    // ran.
    EXPECT_TRUE(page.evaluate("window.hacked === undefined").get<bool>());
    try {
        page.evaluate("() => { throw new Error('boom'); }");
        FAIL();
    } catch (const EvaluationError& e) {
        EXPECT_NE(std::string(e.what()).find("boom"), std::string::npos) << e.what();
    }
    EXPECT_THROW(page.evaluate("this is not javascript"), EvaluationError);
}

TEST(Actions, ALocatorEvaluatesOnItsOneElementWithTheArgumentAsData) {
    Tab t = new_tab();
    Page& page = *t.page;
    page.goto_url(data_url("<ul><li id='a'>하나</li><li id='b'>둘</li></ul>"));
    const std::string tricky = "'); window.hacked = true; ('\"\\";
    EXPECT_EQ(page.locator("#b").evaluate("(el, s) => el.textContent + s", tricky), "둘" + tricky);
    // nth counts from zero, so 1 is the second item; the promise is awaited before its value is
    // returned.
    EXPECT_EQ(page.locator("li").nth(1).evaluate(
                  "async (el) => { await new Promise(r => setTimeout(r, 10)); return el.id; }"),
              "b");
    EXPECT_TRUE(page.evaluate("window.hacked === undefined").get<bool>());
    // No match and two matches are both errors, and the message must name the selector.
    for (const char* none_or_two : {"#none", "li"}) {
        try {
            page.locator(none_or_two).evaluate("(el) => el.id");
            FAIL() << none_or_two;
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(none_or_two), std::string::npos) << e.what();
        }
    }
}

TEST(Actions, MouseWheelAndKeyboardScrollThePage) {
    Tab t = new_tab();
    Page& page = *t.page;
    page.goto_url(
        data_url("<body style='margin:0'><div style='height:10000px'>tall</div>"
                 "<input id=i onkeydown='window.k = event.key'></body>"));
    const auto y = [&] { return page.evaluate("window.scrollY").get<double>(); };
    page.mouse_wheel(0, 1200);
    // Scrolling may go on after the input call returns, so the position is read after a pause.
    page.wait_for_timeout(300);
    EXPECT_GT(y(), 0);
    const double after_wheel = y();
    page.keyboard_press("PageDown");
    page.wait_for_timeout(300);
    EXPECT_GT(y(), after_wheel);
    page.keyboard_press("End");
    page.wait_for_timeout(300);
    // The page is at least 10000 px tall, so at its end the lower edge of the window is there;
    // 9990 leaves some slack.
    EXPECT_GE(y() + page.evaluate("innerHeight").get<double>(), 9990);
    page.evaluate("document.querySelector('#i').focus()");
    for (const char* key : {"Enter", "Escape", "Tab"}) {
        // Focus is set anew for each key because a key such as Tab can move it. The scroll keys
        // come before any focus, since End in a text field would move the caret instead.
        page.evaluate("document.querySelector('#i').focus()");
        page.keyboard_press(key);
        EXPECT_EQ(page.evaluate("window.k"), key);
    }
    EXPECT_THROW(page.keyboard_press("NoSuchKey"), Error);
}

TEST(Actions, ClickWaitsForAnElementThatAppearsLater) {
    Tab t = new_tab();
    Page& page = *t.page;
    page.goto_url(
        data_url("<button id=b style='display:none' onclick='document.body.dataset.r = "
                 "\"clicked\"'>b</button>"
                 "<script>setTimeout(() => document.querySelector('#b').style.display = 'block', "
                 "300)</script>"));
    // The button is hidden for the first 300 ms, so a click that looked only once would fail; 3000
    // ms leaves ample room.
    page.locator("#b").click(3000);
    EXPECT_EQ(page.evaluate("document.body.dataset.r"), "clicked");
}

}  // namespace
}  // namespace tavno::cdp::test
