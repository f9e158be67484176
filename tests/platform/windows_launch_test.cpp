// The Windows half of the driver's platform layer, run for real (under Wine in the cross
// check) against the stand-in browser that lies beside this test program.

#include "browser/cdp.hpp"
#include "browser/connection.hpp"
#include "browser/errors.hpp"
#include "browser/platform.hpp"

#include <gtest/gtest.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace tavno::cdp::detail::platform {
namespace {

fs::path program_folder() {
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    return fs::path(self).parent_path();
}

fs::path stand_in() { return program_folder() / L"tavno_stand_in_browser.exe"; }

std::string read_text(const fs::path& file) {
    // Binary mode keeps CR LF as written; the session file test compares "second\r\n" byte for
    // byte.
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// What the stand-in wrote about itself; it writes before it reads its first command.
Json stand_in_report(const fs::path& profile) {
    const fs::path file = profile / L"stand-in.json";
    // Waits at most 500 times 10 ms, about five seconds. If the file never appears, the parse
    // below gets empty text and throws, which fails the test instead of hanging it.
    for (int i = 0; i < 500 && !fs::exists(file); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return Json::parse(read_text(file));
}

// True when the process has ended by the time ms runs out. With ms = 0 it does not wait at all, so
// it asks whether the process is gone right now.
bool process_ends_within(DWORD pid, DWORD ms) {
    HANDLE h = ::OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!h) return true;  // gone already
    const bool ended = ::WaitForSingleObject(h, ms) == WAIT_OBJECT_0;
    ::CloseHandle(h);
    return ended;
}

// Reads a variable so that a test can put it back through set_env. Unset and empty both come back
// as nullopt.
std::optional<fs::path> env_path_for_test(const wchar_t* name) {
    wchar_t value[32768];
    const DWORD n = ::GetEnvironmentVariableW(name, value, 32768);
    // On success n is the length without the terminator; a value of 32768 or more would be the
    // size needed, with nothing usable in the buffer.
    if (n == 0 || n >= 32768) return std::nullopt;
    return fs::path(std::wstring(value, n));
}

// A nullopt becomes a null pointer, which deletes the variable, so restoring a saved nullopt
// leaves it unset rather than empty.
void set_env(const wchar_t* name, const std::optional<fs::path>& value) {
    ::SetEnvironmentVariableW(name, value ? value->c_str() : nullptr);
}

std::wstring current_user_sid() {
    HANDLE token = nullptr;
    ::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token);
    // The first query is meant to fail: it only reports the size needed, because a SID varies in
    // length. The second fills the buffer.
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> user(size);
    ::GetTokenInformation(token, TokenUser, user.data(), size, &size);
    ::CloseHandle(token);
    // The system allocates this string, so it is copied into text before LocalFree releases it.
    wchar_t* sid = nullptr;
    ::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sid);
    std::wstring text(sid);
    ::LocalFree(sid);
    return text;
}

// Wine answers for a few things in its own way; the tests say where and skip only that part.
bool running_under_wine() {
    // Wine's ntdll exports this function and the one in Windows does not, so its presence tells
    // the two apart.
    return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// SIDs with an access-allowed entry on the file or folder.
std::vector<std::wstring> allowed_sids(const fs::path& path) {
    // The access list found below points into this descriptor's memory, so the descriptor may be
    // freed only after the loop.
    PSECURITY_DESCRIPTOR sd = nullptr;
    PACL dacl = nullptr;
    std::vector<std::wstring> out;
    // The marker returned on failure is no SID, so it can never equal the expected list and the
    // caller's check fails visibly.
    if (::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                nullptr, &dacl, nullptr, &sd) != ERROR_SUCCESS)
        return {L"(unreadable)"};
    // A file without any access list leaves dacl null. The result is then empty, which also
    // differs from the expected owner entry.
    for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!::GetAce(dacl, i, &ace)) continue;
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        // Only entries of this type have the layout the cast assumes; deny entries and other kinds
        // are passed over.
        if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
        // The SID lies inside the entry itself, starting at SidStart, which is why the address of
        // that member is taken.
        wchar_t* sid = nullptr;
        ::ConvertSidToStringSidW(reinterpret_cast<PSID>(&allowed->SidStart), &sid);
        out.emplace_back(sid);
        ::LocalFree(sid);
    }
    ::LocalFree(sd);
    return out;
}

// Windows keeps the one entry we give: the current user. Wine keeps no access list of its own
// but derives one from the Unix mode of the file, always adding the system account; what it
// shows for a file that others may read includes them, so the check still bites there.
void expect_owner_only(const fs::path& path) {
    std::vector<std::wstring> expected = {current_user_sid()};
    // The comparison minds the order, so the system account, S-1-5-18, goes in front of the user,
    // where Wine lists it.
    if (running_under_wine()) expected.insert(expected.begin(), L"S-1-5-18");
    EXPECT_EQ(allowed_sids(path), expected) << utf8_text(path);
}

class WindowsLaunch : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = make_temp_dir("tavno-platform-test-");
        builds_ = root_ / L"builds";
        fs::create_directories(builds_ / L"chrome-win");
        fs::copy_file(stand_in(), builds_ / L"chrome-win" / L"chrome.exe");
        set_env(L"CDP_BROWSERS_PATH", builds_);
    }
    void TearDown() override {
        // Deletes the variable whatever the test did to it, so tests may change or clear it
        // without restoring it.
        set_env(L"CDP_BROWSERS_PATH", std::nullopt);
        std::error_code ec;
        // The error code overload keeps a file that is still held open from throwing out of the
        // teardown.
        fs::remove_all(root_, ec);
    }
    fs::path root_, builds_;
};

TEST_F(WindowsLaunch, DriverRoundTripsThroughTheInheritedPipeAndCleansUp) {
    EXPECT_EQ(Driver::find_executable(std::nullopt), builds_ / L"chrome-win" / L"chrome.exe");

    // A saved session with Korean text goes in through one browser and comes back out.
    const fs::path saved = root_ / L"세션.json";
    // The stream is a temporary that closes at the end of the statement, so the whole session is
    // on disk before new_context reads it.
    std::ofstream(saved, std::ios::binary)
        << R"({"cookies":[{"name":"sid","value":"김기사 세션","domain":"127.0.0.1","path":"/",)"
           R"("expires":-1,"httpOnly":true,"secure":false,"sameSite":"Lax"}],"origins":[]})";

    auto driver = Driver::start();
    auto browser = driver->launch({.headless = true, .slow_mo_ms = 0, .channel = {}});
    const fs::path profile = browser->profile_dir();
    const Json report = stand_in_report(profile);
    EXPECT_EQ(report["pid"].get<int>(), browser->process_id());
    const auto& args = report["args"];
    EXPECT_NE(std::find(args.begin(), args.end(), "--remote-debugging-pipe"), args.end());
    EXPECT_NE(std::find(args.begin(), args.end(), "--user-data-dir=" + utf8_text(profile)),
              args.end());

    {
        auto context = browser->new_context(saved);
        const fs::path again = root_ / L"다시.json";
        context->storage_state(again);
        context->storage_state(again);  // replaces the file it wrote
        const Json state = Json::parse(read_text(again));
        EXPECT_EQ(state["cookies"][0]["value"], "김기사 세션");
        expect_owner_only(again);
        context->close();
    }

    browser->close();
    EXPECT_TRUE(process_ends_within(report["pid"].get<DWORD>(), 0));
    EXPECT_TRUE(process_ends_within(report["child_pid"].get<DWORD>(), 2000));
    // The profile lies inside a folder made for this launch, and that outer folder must go as
    // well.
    EXPECT_FALSE(fs::exists(profile.parent_path()));
    EXPECT_FALSE(browser->is_connected());
}

TEST_F(WindowsLaunch, ArgumentsArriveAsGivenAndKillingEndsTheTree) {
    const fs::path profile = root_ / L"김 기사 프로필";
    fs::create_directory(profile);
    // Each entry tries one quoting case: a blank in a path, a plain blank, quotes, a trailing
    // backslash, a backslash before a quote, an empty argument and a tab.
    const std::vector<std::string> args = {"--user-data-dir=" + utf8_text(profile),
                                           "with space",
                                           "say \"hi\"",
                                           "trailing\\",
                                           "back\\\"slash",
                                           "",
                                           "tab\there"};
    Process p = spawn_browser(stand_in(), args, root_ / L"browser.log");
    const Json report = stand_in_report(profile);

    std::vector<std::string> received = report["args"];
    // spawn_browser appends one argument of its own, the pipe handles, so seven given arguments
    // arrive as eight. This must be an ASSERT because the lines below index from the end.
    ASSERT_EQ(received.size(), args.size() + 1);
    EXPECT_EQ(std::vector<std::string>(received.begin(), received.end() - 1), args);
    EXPECT_EQ(received.back().rfind("--remote-debugging-io-pipes=", 0), 0u);

    // Both processes must be seen alive first, or their absence after kill_group would prove
    // nothing.
    EXPECT_FALSE(process_ends_within(report["pid"].get<DWORD>(), 0)) << "it should still run";
    EXPECT_FALSE(process_ends_within(report["child_pid"].get<DWORD>(), 0));
    kill_group(p, std::chrono::milliseconds(2000));
    // A wait of zero requires that kill_group returns only after the whole tree is gone, the child
    // included.
    EXPECT_TRUE(process_ends_within(report["pid"].get<DWORD>(), 0));
    EXPECT_TRUE(process_ends_within(report["child_pid"].get<DWORD>(), 0));
    // No Connection was made over these pipe ends, so the test closes them itself.
    close_fd(p.to_browser);
    close_fd(p.from_browser);
}

TEST_F(WindowsLaunch, OnlyThePipeIsInherited) {
    if (running_under_wine())
        GTEST_SKIP() << "Wine ignores PROC_THREAD_ATTRIBUTE_HANDLE_LIST and passes every "
                        "inheritable handle on; only Windows can show this";
    // An inheritable handle of ours that a plain CreateProcess(..., TRUE, ...) would pass on.
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE probe = ::CreateEventW(&inheritable, TRUE, FALSE, nullptr);
    ASSERT_NE(probe, nullptr);
    ::SetEnvironmentVariableW(L"TAVNO_STAND_IN_PROBE",
                              std::to_wstring(reinterpret_cast<std::uintptr_t>(probe)).c_str());
    const fs::path profile = root_ / L"profile";
    fs::create_directory(profile);
    Process p = spawn_browser(stand_in(), {"--user-data-dir=" + utf8_text(profile)},
                              root_ / L"browser.log");
    const Json report = stand_in_report(profile);
    ::SetEnvironmentVariableW(L"TAVNO_STAND_IN_PROBE", nullptr);
    ::CloseHandle(probe);
    EXPECT_FALSE(report["probe_inherited"].get<bool>());
    kill_group(p, std::chrono::milliseconds(2000));
    close_fd(p.to_browser);
    close_fd(p.from_browser);
}

TEST_F(WindowsLaunch, CommandsAndEventsRoundTripOnTheConnection) {
    const fs::path profile = root_ / L"profile";
    fs::create_directory(profile);
    Process p = spawn_browser(stand_in(), {"--user-data-dir=" + utf8_text(profile)},
                              root_ / L"browser.log");
    auto conn = std::make_shared<Connection>(p.to_browser, p.from_browser);
    // A lambda, so that each call gets a fresh ten seconds instead of sharing one deadline across
    // the test.
    const auto deadline = [] { return Clock::now() + std::chrono::seconds(10); };

    EXPECT_EQ(conn->call(conn->browser_session(), "Browser.getVersion", Json::object(), deadline())
                  .value("product", ""),
              "StandIn/1.0");
    try {
        conn->call(conn->browser_session(), "Page.nothing", Json::object(), deadline());
        ADD_FAILURE() << "an error reply must throw";
    } catch (const ProtocolError& e) {
        EXPECT_NE(std::string(e.what()).find("wasn't found"), std::string::npos) << e.what();
    }

    auto session = conn->add_session("page-1");
    std::vector<int> seen;
    session->set_event_handler([&](const Json& e) { seen.push_back(e["params"]["seq"]); });
    conn->call(session, "StandIn.emit", {{"sessionId", "page-1"}, {"count", 3}}, deadline());
    // Pumps until all three have been handled, in case some were still queued when the call
    // returned; the next line then checks that their order held.
    EXPECT_TRUE(conn->pump_until(session, deadline(), [&] { return seen.size() == 3; }));
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));

    conn->call(conn->browser_session(), "Browser.close", Json::object(), deadline());
    EXPECT_TRUE(wait_exit(p, std::chrono::milliseconds(5000)));
    // The browser's end of the pipe closed with it, so the reader sees the end of the stream.
    EXPECT_TRUE(conn->pump_until(conn->browser_session(), deadline(), [&] {
        // The stream may already have ended during the pump, which could then report failure, so
        // the closed state is asked for once more afterwards.
        return conn->is_closed();
    }) || conn->is_closed());
    conn->shutdown();
}

// Runs a helper that launches the browser and then terminates itself, so no cleanup code of the
// driver runs. Whatever ends the browser's tree has to work without the owner's help.
TEST_F(WindowsLaunch, OwnerDyingTakesTheBrowserAndItsChildrenWithIt) {
    const fs::path note = root_ / L"profile.txt";
    const fs::path helper = program_folder() / L"tavno_launch_then_vanish.exe";
    // CreateProcessW may write into its command line, so this is a modifiable string. Both paths
    // are quoted because they may contain blanks.
    std::wstring line = L"\"" + helper.wstring() + L"\" \"" + note.wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION owner{};
    ASSERT_TRUE(::CreateProcessW(helper.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                 nullptr, &startup, &owner));
    ASSERT_EQ(::WaitForSingleObject(owner.hProcess, 30000), WAIT_OBJECT_0);
    DWORD code = 0;
    ::GetExitCodeProcess(owner.hProcess, &code);
    ::CloseHandle(owner.hThread);
    ::CloseHandle(owner.hProcess);
    // The helper passes 3 to TerminateProcess as its last step; it returns 2 if it got no
    // argument.
    ASSERT_EQ(code, 3u) << "the helper did not get as far as its abrupt end";

    // The helper writes the path as UTF-8 and closes the file before it ends, so the note is
    // complete by now.
    const fs::path profile = fs::u8path(read_text(note));
    const Json report = stand_in_report(profile);
    EXPECT_TRUE(process_ends_within(report["pid"].get<DWORD>(), 5000));
    EXPECT_TRUE(process_ends_within(report["child_pid"].get<DWORD>(), 5000));
    // Nobody was left to remove the profile: that is for the next start to sweep.
    std::error_code ec;
    fs::remove_all(profile.parent_path(), ec);
}

TEST_F(WindowsLaunch, InstalledBrowsersAreFoundInTheirFoldersAndThroughTheRegistry) {
    const fs::path local = root_ / L"local", machine = root_ / L"pf", machine86 = root_ / L"pf86";
    // Saved before the three variables are pointed at folders under root_, so that no browser
    // really installed on this machine is found through them.
    const std::optional<fs::path> saved[] = {env_path_for_test(L"LOCALAPPDATA"),
                                             env_path_for_test(L"ProgramFiles"),
                                             env_path_for_test(L"ProgramFiles(x86)")};
    set_env(L"LOCALAPPDATA", local);
    set_env(L"ProgramFiles", machine);
    set_env(L"ProgramFiles(x86)", machine86);

    // Chrome installed per machine in the 32-bit folder.
    const fs::path chrome = machine86 / L"Google\\Chrome\\Application\\chrome.exe";
    fs::create_directories(chrome.parent_path());
    fs::copy_file(stand_in(), chrome);
    // CDP_BROWSERS_PATH is still set here, yet a named channel must lead to the installed browser
    // and not to that build.
    EXPECT_EQ(Driver::find_executable("chrome"), chrome);

    // Edge somewhere of its own, known only to the registry (quoted, as some installers write).
    const fs::path edge = root_ / L"엣지\\msedge.exe";
    fs::create_directories(edge.parent_path());
    fs::copy_file(stand_in(), edge);
    const std::wstring key = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\msedge.exe";
    const std::wstring value = L"\"" + edge.wstring() + L"\"";
    // The size is in bytes and counts the terminating null, as REG_SZ data requires. The key is
    // created if it does not exist.
    ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), nullptr, REG_SZ, value.c_str(),
                                static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    // The result must come back without the quotes. EXPECT lets a mismatch still reach the removal
    // of the key below.
    EXPECT_EQ(Driver::find_executable("msedge"), edge);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());

    // Nothing installed: the error names the per-user place that was tried.
    fs::remove(edge);
    try {
        // With both the file and the registry entry gone, the search has to end in an exception.
        Driver::find_executable("msedge");
        ADD_FAILURE() << "no Edge is installed";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find(
                      utf8_text(local / L"Microsoft\\Edge\\Application\\msedge.exe")),
                  std::string::npos)
            << e.what();
    }

    set_env(L"LOCALAPPDATA", saved[0]);
    set_env(L"ProgramFiles", saved[1]);
    set_env(L"ProgramFiles(x86)", saved[2]);
}

TEST_F(WindowsLaunch, BuildsFolderBesideTheProgramYieldsToTheUsersOwnSetting) {
    // SetUp has already set the variable, so this call must leave it alone.
    use_browsers_folder_unless_set(root_ / L"elsewhere");
    EXPECT_EQ(env_path_for_test(L"CDP_BROWSERS_PATH"), builds_);

    set_env(L"CDP_BROWSERS_PATH", std::nullopt);
    // Now that it is unset, the same call must take effect, which the search on the next line
    // shows.
    use_browsers_folder_unless_set(builds_);
    EXPECT_EQ(Driver::find_executable(std::nullopt), builds_ / L"chrome-win" / L"chrome.exe");
}

TEST_F(WindowsLaunch, TemporaryFolderAndSessionFileBelongToTheUserOnly) {
    expect_owner_only(root_);

    const fs::path file = root_ / L"tavno_cdp_storage_state.json";
    write_private_file_atomically(file, "first");
    // The second write must replace the first file. The CR LF would arrive as CR CR LF if the file
    // were written in text mode.
    write_private_file_atomically(file, "second\r\n");
    EXPECT_EQ(read_text(file), "second\r\n");
    expect_owner_only(file);
    // The iterator does not descend, so the builds folder counts once whatever it holds; a
    // leftover temporary file would make the total three.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(root_)) ++entries;
    EXPECT_EQ(entries, 2u) << "the builds folder and the file; no temporary file left behind";
}

}  // namespace
}  // namespace tavno::cdp::detail::platform
