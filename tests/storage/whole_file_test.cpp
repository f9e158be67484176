#include "storage/whole_file.hpp"

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>

#include "file_helpers.hpp"

namespace tavno::storage {
namespace {

using ::testing::HasSubstr;
using testing::permission_bits;
using testing::read_bytes;
using testing::write_bytes;

class WholeFile : public ::testing::Test {
  protected:
    std::string path(const char* name) const { return folder.filePath(name).toStdString(); }
    QStringList folder_entries() const {
        return QDir(folder.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir folder;
};

TEST_F(WholeFile, ReplacesTheWholeContentAndLeavesNothingBeside) {
    const std::string target = path("settings.json");
    write_bytes(target, "an older and much longer content");
    replace_file(target, "새 내용", FileAccess::usual);
    EXPECT_EQ(read_bytes(target), "새 내용");
    EXPECT_EQ(read_whole_file(target, 1 << 20), "새 내용");
    EXPECT_EQ(folder_entries(), QStringList{"settings.json"});
}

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

TEST_F(WholeFile, WritesThroughASymbolicLink) {
    const std::string real = path("real.json");
    const std::string link = path("link.json");
    write_bytes(real, "old");
    std::filesystem::create_symlink(real, link);
    replace_file(link, "new", FileAccess::usual);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(read_bytes(real), "new");
}

TEST_F(WholeFile, ReportsWhyAFileCannotBeUsed) {
    EXPECT_THROW(
        {
            try {
                read_whole_file(path("missing.json"), 1 << 20);
            } catch (const std::runtime_error& error) {
                EXPECT_THAT(error.what(), HasSubstr("파일을 열 수 없습니다"));
                throw;
            }
        },
        std::runtime_error);
    EXPECT_THROW(replace_file(path("no/such/folder.json"), "{}", FileAccess::usual),
                 std::runtime_error);
    EXPECT_THROW(read_whole_file(folder.path().toStdString(), 1 << 20), std::runtime_error);
}

}  // namespace
}  // namespace tavno::storage
