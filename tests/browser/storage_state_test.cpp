/*
 * Saves a browser context's cookies and localStorage to a JSON file, checks that document member
 * by member, and starts new contexts from such a file to see that their pages get both back. Local
 * routes set the state and echo the request's Cookie header as the page title, so reading
 * document.title tells what the browser really sent. The tests share one browser but take separate
 * contexts, so state can pass between contexts only through the file. Replacing an existing file
 * and asking for one that does not exist are covered at the end.
 */
#include "test_support.hpp"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace tavno::cdp::test {
namespace {

TEST(StorageState, RoundTripOfCookiesAndLocalStorage) {
    TestServer server;
    server.handle("/login", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Set-Cookie", "sid=abc123; Path=/; HttpOnly");
        res.set_content(
            "<script>localStorage.setItem('token', '토큰-1'); localStorage.setItem('mode', "
            "'x');</script>",
            "text/html; charset=utf-8");
    });
    server.handle("/check", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content("<title>" + req.get_header_value("Cookie") + "</title>",
                        "text/html; charset=utf-8");
    });
    const fs::path file = test_temp_dir() / "tavno_cdp_storage_state.json";
    {
        // The tab lives only inside this block, so its context is gone before the file is examined
        // and everything below comes from disk.
        Tab t = new_tab();
        t.page->goto_url(server.url("/login"));
        // A data: page has an opaque origin without localStorage, so the server's entries cannot
        // be read from the page that is open when the state is saved.
        t.page->goto_url(
            data_url("<p>elsewhere</p>"));  // the origin is remembered after leaving it
        t.context->storage_state(file);
    }
    // The mask drops the file type bits that st_mode also carries. What remains must be
    // owner-only, since the file holds a session cookie.
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600);

    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    // The ordered variant keeps members as written. Plain json would sort them by name, and the
    // key order check below would prove nothing.
    const auto state = nlohmann::ordered_json::parse(ss.str());
    ASSERT_EQ(state["cookies"].size(), 1u);
    const auto& c = state["cookies"][0];
    EXPECT_EQ(c["name"], "sid");
    EXPECT_EQ(c["value"], "abc123");
    EXPECT_EQ(c["domain"], "127.0.0.1");
    EXPECT_EQ(c["path"], "/");
    // The Set-Cookie header has neither Expires nor Max-Age, so this is a session cookie, written
    // as -1. It names no SameSite either, which must come out as Lax.
    EXPECT_EQ(c["expires"], -1);
    EXPECT_EQ(c["httpOnly"], true);
    EXPECT_EQ(c["secure"], false);
    EXPECT_EQ(c["sameSite"], "Lax");
    std::vector<std::string> keys;
    for (auto it = c.begin(); it != c.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "value", "domain", "path", "expires",
                                              "httpOnly", "secure", "sameSite"}));
    // One origin although two pages were visited: the data: page must not add an entry.
    ASSERT_EQ(state["origins"].size(), 1u);
    EXPECT_EQ(state["origins"][0]["origin"], server.origin());
    EXPECT_EQ(state["origins"][0]["localStorage"],
              nlohmann::ordered_json::parse(
                  R"([{"name":"token","value":"토큰-1"},{"name":"mode","value":"x"}])"));

    // The same server must still be running here: localStorage belongs to scheme, host and port,
    // and another TestServer would get another port.
    auto restored = shared_browser().new_context(file);
    auto page = restored->new_page();
    page->goto_url(server.url("/check"));
    EXPECT_EQ(page->evaluate("document.title"), "sid=abc123");
    EXPECT_EQ(page->evaluate("localStorage.getItem('token')"), "토큰-1");

    Tab fresh = new_tab();  // a context without the file starts empty
    fresh.page->goto_url(server.url("/check"));
    // Without a Cookie header the route echoes an empty title, and getItem gives null for a key
    // that was not set.
    EXPECT_EQ(fresh.page->evaluate("document.title"), "");
    EXPECT_TRUE(fresh.page->evaluate("localStorage.getItem('token')").is_null());
}

// A restored context opens its first page while the browser sets the cookies: that page must
// carry them from its first request, the next page must be one of its own, and a context closed
// before it asked for any page must let go of the one opened for it (the leak check sees it).
TEST(StorageState, PagesOfARestoredContext) {
    TestServer server;
    server.handle("/check", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content("<title>" + req.get_header_value("Cookie") + "</title>",
                        "text/html; charset=utf-8");
    });
    const fs::path file = test_temp_dir() / "restored_state.json";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before a context reads it.
    std::ofstream(file) << R"({"cookies": [{"name": "sid", "value": "v1", "domain": "127.0.0.1",
        "path": "/", "expires": -1, "httpOnly": true, "secure": false, "sameSite": "Lax"}],
        "origins": []})";

    shared_browser().new_context(file)->close();
    auto context = shared_browser().new_context(file);
    auto first = context->new_page();
    auto second = context->new_page();
    first->goto_url(server.url("/check"));
    // If both handles led to one page, this navigation would replace the title that the first page
    // is checked for.
    second->goto_url(data_url("<title>second</title>"));
    EXPECT_EQ(first->evaluate("document.title"), "sid=v1");
    EXPECT_EQ(second->evaluate("document.title"), "second");
}

TEST(StorageState, SavingReplacesTheFileAndAMissingFileFailsClearly) {
    const fs::path file = test_temp_dir() / "state.json";
    {
        // Longer than the new document, so writing over it without truncating would leave a tail
        // that makes the parse below throw.
        std::ofstream out(file);
        out << "old content that is much longer than an empty state document";
    }
    Tab t = new_tab();
    t.context->storage_state(file);
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(nlohmann::ordered_json::parse(ss.str()),
              nlohmann::ordered_json::parse(R"({"cookies":[],"origins":[]})"));
    // The pattern has a dot on both sides, so state.json itself does not match, but a name such as
    // .state.json.x would.
    for (const auto& e : fs::directory_iterator(test_temp_dir()))
        EXPECT_EQ(e.path().filename().string().find(".state.json."), std::string::npos)
            << "temporary left: " << e.path();
    try {
        // Reaching FAIL means that no error was thrown. The message has to name the file, so that
        // a user can tell which path was wrong.
        shared_browser().new_context(test_temp_dir() / "missing.json");
        FAIL();
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("missing.json"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace tavno::cdp::test
