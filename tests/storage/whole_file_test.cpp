/*
 * Checks replacing and reading whole files on any platform: new content takes the place of all the
 * old, reading keeps to a size limit, and unusable paths end in a std::runtime_error. Each test
 * works in the fixture's own temporary folder.
 */
#include "storage/whole_file.hpp"

#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QDir>

#include "file_helpers.hpp"
#include "whole_file_fixture.hpp"

namespace tavno::storage {
namespace {

using ::testing::HasSubstr;
using testing::read_bytes;
using testing::WholeFile;
using testing::write_bytes;

// The new text is 10 bytes against 32 before, so leftovers of the old content would show. The
// folder listing includes hidden files and would reveal a forgotten temporary one.
TEST_F(WholeFile, ReplacesTheWholeContentAndLeavesNothingBeside) {
    const std::string target = path("settings.json");
    write_bytes(target, "an older and much longer content");
    replace_file(target, "새 내용", FileAccess::usual);
    EXPECT_EQ(read_bytes(target), "새 내용");
    EXPECT_EQ(read_whole_file(target, 1 << 20), "새 내용");
    EXPECT_EQ(folder_entries(), QStringList{"settings.json"});
}

TEST_F(WholeFile, ReadingRefusesWhatIsTooLargeOrNoRegularFile) {
    write_bytes(path("settings.json"), std::string(2048, ' '));
    // The limit is inclusive: 2,048 bytes pass at 2,048 and are refused at 2,047.
    EXPECT_EQ(read_whole_file(path("settings.json"), 2048).size(), 2048u);
    EXPECT_THAT([&] { read_whole_file(path("settings.json"), 2047); },
                ::testing::ThrowsMessage<std::runtime_error>(HasSubstr("파일이 너무 큽니다")));
#if !defined(_WIN32)
    EXPECT_THAT([&] { read_whole_file("/dev/zero", 2048); },
                ::testing::ThrowsMessage<std::runtime_error>(HasSubstr("일반 파일이 아닙니다")));
#endif
}

TEST_F(WholeFile, ReportsWhyAFileCannotBeUsed) {
    EXPECT_THROW(
        {
            try {
                read_whole_file(path("missing.json"), 1 << 20);
            } catch (const std::runtime_error& error) {
                EXPECT_THAT(error.what(), HasSubstr("파일을 열 수 없습니다"));
                // Thrown again after its text is checked, because EXPECT_THROW has to see it leave
                // the block.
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
