// The account flows that end before the credential store is consulted. The store given is the
// real one; it is not reachable here (no application object), so a flow that wrongly asks it
// shows up as a store error.

#include "storage/account_file.hpp"

#include <unistd.h>

#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QTemporaryDir>

#include "file_helpers.hpp"
#include "storage/keychain_credential_store.hpp"

namespace tavno::storage {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::write_bytes;

// Gives each test a fresh folder and a path in it where no account file exists yet, so a test that
// writes nothing there is testing the missing file.
class AccountFile : public ::testing::Test {
  protected:
    std::string path() const {
        return folder.filePath("tavno_login_credentials.json").toStdString();
    }

    // Deletes the folder and its contents when the fixture is destroyed.
    QTemporaryDir folder;
    KeychainCredentialStore store;
};

TEST_F(AccountFile, PathIsTakenFromTheWorkingDirectoryAtEveryCall) {
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(folder.path().toStdString());
    // Compared as paths rather than strings, so a difference in repeated separators does not
    // matter.
    EXPECT_EQ(std::filesystem::path(credentials_file_path()), std::filesystem::path(path()));
    // The working directory belongs to the whole process, so it is put back for later tests; the
    // check after it would fail if the first path had been remembered.
    std::filesystem::current_path(before);
    EXPECT_EQ(std::filesystem::path(credentials_file_path()),
              before / "tavno_login_credentials.json");
}

TEST_F(AccountFile, SaveRefusesAnEmptyIdOrPasswordAndWritesNothing) {
    // An id of two spaces counts as empty. The first entry spells out std::pair because bare
    // braces alone give the loop no element type to deduce.
    for (const auto& [id, password] : {std::pair{"", "pw"}, {"  ", "pw"}, {"kim", ""}}) {
        try {
            save_account(path(), id, password, store);
            // Reached only when nothing was thrown; being non-fatal, it lets the remaining pairs
            // run.
            ADD_FAILURE() << "saved '" << id << "' / '" << password << "'";
        } catch (const Refusal& refusal) {
            EXPECT_EQ(refusal.kind(), Refusal::Kind::warning);
            EXPECT_EQ(refusal.title(), "입력 필요");
            EXPECT_EQ(std::string(refusal.what()), "아이디/비밀번호를 입력한 뒤 저장하세요.");
        }
    }
    EXPECT_FALSE(std::filesystem::exists(path()));
}

TEST_F(AccountFile, MissingFileIsSilentAtStartAndAWarningOnTheButton) {
    // The second argument selects the silent mode used at start: a missing file then leaves
    // neither a log line nor a refusal.
    const AccountLoad silent = load_account(path(), true, store);
    EXPECT_FALSE(silent.fields);
    EXPECT_THAT(silent.log_messages, IsEmpty());
    EXPECT_FALSE(silent.refusal);

    const AccountLoad loud = load_account(path(), false, store);
    EXPECT_FALSE(loud.fields);
    EXPECT_THAT(loud.log_messages, IsEmpty());
    ASSERT_TRUE(loud.refusal);
    EXPECT_EQ(loud.refusal->kind(), Refusal::Kind::warning);
    EXPECT_EQ(loud.refusal->title(), "계정 파일 없음");
    EXPECT_EQ(std::string(loud.refusal->what()), "저장된 계정 파일이 없습니다.\n" + path());
}

TEST_F(AccountFile, UnusableFileChangesNoFieldInEitherMode) {
    // A text cut off after the colon, a valid object behind a byte order mark, and valid JSON
    // whose top level is an array.
    const struct {
        std::string content;
        std::string problem;
    } cases[] = {
        {"{\"login_id\": ", "JSON 형식이 올바르지 않습니다"},
        {"\xEF\xBB\xBF{\"login_id\": \"kim\"}", "바이트 순서 표시(BOM)"},
        {"[\"kim\"]", "계정 파일의 최상위 값이 JSON 객체가 아닙니다."},
    };
    for (const auto& c : cases) {
        write_bytes(path(), c.content);

        const AccountLoad silent = load_account(path(), true, store);
        EXPECT_FALSE(silent.fields);
        EXPECT_FALSE(silent.refusal);
        // Fatal on a wrong count, because the next lines read element 0.
        ASSERT_EQ(silent.log_messages.size(), 1u);
        EXPECT_THAT(silent.log_messages[0], HasSubstr("계정 자동 불러오기 실패: "));
        EXPECT_THAT(silent.log_messages[0], HasSubstr(c.problem));

        // The same problem text now arrives in the refusal and the log stays empty; in silent mode
        // it was the other way round.
        const AccountLoad loud = load_account(path(), false, store);
        EXPECT_FALSE(loud.fields);
        EXPECT_THAT(loud.log_messages, IsEmpty());
        ASSERT_TRUE(loud.refusal);
        EXPECT_EQ(loud.refusal->kind(), Refusal::Kind::error);
        EXPECT_EQ(loud.refusal->title(), "계정 불러오기 실패");
        EXPECT_THAT(std::string(loud.refusal->what()), HasSubstr(c.problem));
    }
}

TEST_F(AccountFile, UnreadableFileIsReportedLikeAMalformedOne) {
    // A directory under the file's name exists but cannot be read as a file, whatever rights the
    // test runs with.
    std::filesystem::create_directory(path());
    const AccountLoad silent = load_account(path(), true, store);
    EXPECT_FALSE(silent.fields);
    EXPECT_THAT(silent.log_messages, ElementsAre(HasSubstr("계정 자동 불러오기 실패: ")));
}

TEST_F(AccountFile, FileWithoutIdFillsEmptyFieldsWithoutAskingTheStore) {
    // The id is the number 0, not a string, and is treated as no id rather than as "0" or a
    // malformed file.
    write_bytes(path(), R"({"login_id": 0, "memo": "x"})");
    const AccountLoad load = load_account(path(), false, store);
    // Fields that are present but empty differ from the absent fields of a failed load: this load
    // counts as successful and is logged as such.
    ASSERT_TRUE(load.fields);
    EXPECT_EQ(load.fields->login_id, "");
    EXPECT_EQ(load.fields->login_password, "");
    EXPECT_THAT(load.log_messages, ElementsAre("계정 불러오기: " + path()));
    EXPECT_FALSE(load.refusal);
}

}  // namespace
}  // namespace tavno::storage
