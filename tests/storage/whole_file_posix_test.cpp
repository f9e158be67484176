// What replacing a file means where permissions, links and limits are POSIX's.

#include "storage/whole_file.hpp"

#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QDir>

#include "file_helpers.hpp"
#include "whole_file_fixture.hpp"

namespace tavno::storage {
namespace {

using ::testing::HasSubstr;
using testing::permission_bits;
using testing::read_bytes;
using testing::WholeFile;
using testing::write_bytes;

// A write that runs out of room (here the file-size limit, which binds root as well) must leave
// the old file as it was and no temporary file behind.
TEST_F(WholeFile, FailedWriteLeavesTheOldFileWhole) {
    const std::string target = path("settings.json");
    write_bytes(target, "old");
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit{};
    getrlimit(RLIMIT_FSIZE, &old_limit);
    rlimit small = old_limit;
    small.rlim_cur = 1024;
    setrlimit(RLIMIT_FSIZE, &small);

    try {
        replace_file(target, std::string(64 * 1024, 'x'), FileAccess::usual);
        ADD_FAILURE() << "the write should have failed";
    } catch (const std::runtime_error& error) {
        EXPECT_THAT(error.what(), HasSubstr("파일을 저장할 수 없습니다"));
    }

    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(read_bytes(target), "old");
    EXPECT_EQ(folder_entries(), QStringList{"settings.json"});
}

TEST_F(WholeFile, PermissionsOfNewAndReplacedFiles) {
    const mode_t old_umask = umask(022);
    const struct {
        const char* name;
        std::optional<mode_t> existing;
        FileAccess access;
        mode_t expected;
    } cases[] = {
        {"new.json", std::nullopt, FileAccess::usual, 0644},
        {"kept.json", 0640, FileAccess::usual, 0640},
        {"new_account.json", std::nullopt, FileAccess::owner_only, 0600},
        {"account.json", 0644, FileAccess::owner_only, 0600},
    };
    for (const auto& c : cases) {
        const std::string target = path(c.name);
        if (c.existing) {
            write_bytes(target, "old");
            chmod(target.c_str(), *c.existing);
        }
        replace_file(target, "{}", c.access);
        EXPECT_EQ(permission_bits(target), c.expected) << c.name;
    }
    umask(old_umask);
}

// A file made with wider permissions and narrowed afterwards could be opened by another user in
// between and read once the content arrives. The kernel reports every change of permissions:
// an owner-only file must be written without one.
TEST_F(WholeFile, OwnerOnlyFilesAreNeverWiderOnTheWay) {
    const mode_t old_umask = umask(0);
    write_bytes(path("replaced.json"), "old");
    chmod(path("replaced.json").c_str(), 0644);
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, folder.path().toUtf8().constData(), IN_ATTRIB), 0);

    replace_file(path("new.json"), "{}", FileAccess::owner_only);
    replace_file(path("replaced.json"), "{}", FileAccess::owner_only);

    char events[4096];
    const ssize_t length = read(watch, events, sizeof events);
    close(watch);
    umask(old_umask);
    EXPECT_EQ(length, -1) << "permissions changed while the file was written";
    EXPECT_EQ(permission_bits(path("new.json")), 0600u);
    EXPECT_EQ(permission_bits(path("replaced.json")), 0600u);
}

TEST_F(WholeFile, WritesThroughASymbolicLink) {
    const std::string real = path("real.json");
    const std::string link = path("link.json");
    write_bytes(real, "old");
    std::filesystem::create_symlink(real, link);
    replace_file(link, "new", FileAccess::usual);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(read_bytes(real), "new");
}

}  // namespace
}  // namespace tavno::storage
