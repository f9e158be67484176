/*
 * Checks the removal of browser folders left behind by programs that were killed. One test makes
 * such leftovers for real, by killing a helper program that holds a browser; the other builds
 * folders by hand, each breaking one condition for removal. Both work in a temp folder of their
 * own, so the number of removed folders and the remaining names can be compared exactly.
 */
#include "test_support.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace fs = std::filesystem;

namespace tavno::cdp::test {
namespace {

using Clock = std::chrono::steady_clock;

// Sorted, because directory_iterator gives the entries in no fixed order.
std::vector<std::string> entries_of(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The buffer is zeroed and its last byte is never offered to gethostname, so the name ends in a
// zero even when it is cut.
std::string host() {
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    return name;
}

// A process id that no process has: a child that has ended and been reaped.
int ended_process_id() {
    // The waitpid below reaps the child; until then its id would still belong to a zombie. _exit
    // keeps the child from running the test program's exit handlers.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// Gives each test an empty folder of its own to sweep and removes it afterwards. The counter is
// static because a new fixture object is made for each test.
class ProfileFolders : public ::testing::Test {
  protected:
    void SetUp() override {
        temp = test_temp_dir() / ("sweep-" + std::to_string(++counter));
        fs::create_directories(temp);
    }
    void TearDown() override { fs::remove_all(temp); }

    fs::path temp;
    static inline int counter = 0;
};

// The program killed in the middle of its work leaves its browser folder and the browser's
// singleton folder; its browser dies with it, and the next start removes both.
TEST_F(ProfileFolders, AKilledProgramsFoldersGoAtTheNextStart) {
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t program = ::fork();
    // The child sends its output into the pipe and its temp files into this test's folder, then
    // becomes the helper program. Exit code 127 is reached only if execl fails.
    if (program == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::setenv("TMPDIR", temp.c_str(), 1);
        ::execl(HOLD_BROWSER_PROGRAM, HOLD_BROWSER_PROGRAM, nullptr);
        ::_exit(127);
    }
    ::close(out[1]);
    // The parent's write end is closed by now, so fgets returns null if the helper dies without
    // printing, instead of waiting forever.
    FILE* lines = ::fdopen(out[0], "r");
    char profile_line[4096] = {};
    ASSERT_NE(std::fgets(profile_line, sizeof profile_line, lines), nullptr);
    std::fclose(lines);
    // Drops the line's trailing newline.
    const fs::path profile = std::string(profile_line, std::strlen(profile_line) - 1);
    // Read while the browser runs; the link in its profile leads to the singleton folder, which
    // lies directly in the temp folder.
    const fs::path singleton = fs::read_symlink(profile / "SingletonSocket").parent_path();
    EXPECT_EQ(singleton.parent_path(), temp);

    ::kill(program, SIGKILL);
    ::waitpid(program, nullptr, 0);
    // Only the program was killed and reaped; its browser ends on its own shortly after, so this
    // polls for up to 10 seconds.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (count_processes_with(profile.string()) > 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(count_processes_with(profile.string()), 0) << "the browser outlived its program";
    EXPECT_EQ(entries_of(temp),
              (std::vector<std::string>{singleton.filename().string(),
                                        profile.parent_path().filename().string()}));

    // Two folders go but the result is 1: it counts profile folders, not the singleton folders
    // removed with them.
    EXPECT_EQ(remove_stale_profiles(temp), 1u);
    EXPECT_EQ(entries_of(temp), std::vector<std::string>{});
}

// Only folders of our naming and of this user, as real folders, whose owner is gone and whose
// browser does not run; and only the singleton folder that is the browser's own.
TEST_F(ProfileFolders, OnlyStaleFoldersOfOursAreRemoved) {
    const std::string gone = std::to_string(ended_process_id());
    // The parent process stands for a living owner that is not this process.
    const std::string alive = std::to_string(::getppid());
    const std::string own = std::to_string(::getpid());
    const auto make = [&](const std::string& name) {
        fs::create_directories(temp / name / "profile");
        return temp / name / "profile";
    };
    // Makes a singleton folder with the given files and links to it from the profile, as a browser
    // does.
    const auto singleton_of = [&](const fs::path& profile, const fs::path& folder,
                                  std::vector<std::string> names) {
        fs::create_directories(folder);
        for (const auto& name : names) std::fclose(std::fopen((folder / name).c_str(), "w"));
        fs::create_symlink(folder / "SingletonSocket", profile / "SingletonSocket");
    };

    // Stale in every respect: both the folder and its singleton folder go.
    singleton_of(make("tavno-cdp-" + gone + "-aaaaaa"), temp / "org.chromium.Chromium.aaaaaa",
                 {"SingletonSocket", "SingletonCookie"});
    // The profile goes, but the linked folder stays because it holds a file that is not the
    // browser's.
    singleton_of(make("tavno-cdp-" + gone + "-bbbbbb"), temp / "holds.other.files",
                 {"SingletonSocket", "notes.txt"});
    // The profile goes here too, but its link leads below a subfolder and not directly into the
    // temp folder, so the target stays.
    fs::create_directories(temp / "elsewhere");
    singleton_of(make("tavno-cdp-" + gone + "-cccccc"), temp / "elsewhere" / "org.chromium.x",
                 {"SingletonSocket"});
    // The next four must stay: a living owner, this process as owner, an owner that is not a
    // number, and a suffix of seven characters where the others have six.
    make("tavno-cdp-" + alive + "-dddddd");
    make("tavno-cdp-" + own + "-eeeeee");
    make("tavno-cdp-x" + gone + "-ffffff");
    make("tavno-cdp-" + gone + "-toolong");
    // The owner is gone, but the lock link, written as host-pid, names a living process on this
    // host, so the browser counts as running.
    const fs::path running = make("tavno-cdp-" + gone + "-gggggg");
    fs::create_symlink(host() + "-" + alive, running / "SingletonLock");
    fs::create_directories(temp / "target");
    // The name fits, but it is a link to a folder and not a folder, so it must not be followed or
    // removed.
    fs::create_directory_symlink(temp / "target", temp / ("tavno-cdp-" + gone + "-hhhhhh"));

    // The three are those ending in aaaaaa, bbbbbb and cccccc.
    EXPECT_EQ(remove_stale_profiles(temp), 3u);
    std::vector<std::string> kept = {"elsewhere",
                                     "holds.other.files",
                                     "target",
                                     "tavno-cdp-" + alive + "-dddddd",
                                     "tavno-cdp-" + own + "-eeeeee",
                                     "tavno-cdp-x" + gone + "-ffffff",
                                     "tavno-cdp-" + gone + "-toolong",
                                     "tavno-cdp-" + gone + "-gggggg",
                                     "tavno-cdp-" + gone + "-hhhhhh"};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(entries_of(temp), kept);
    EXPECT_TRUE(fs::exists(temp / "elsewhere" / "org.chromium.x"));
}

}  // namespace
}  // namespace tavno::cdp::test
