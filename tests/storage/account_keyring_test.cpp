// The account flows against a real Secret Service.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QTemporaryDir>

#include "file_helpers.hpp"
#include "storage/account_file.hpp"
#include "storage/keychain_credential_store.hpp"
#include "test_keyring.hpp"

namespace tavno::storage {
namespace {

using ::testing::ElementsAre;
using testing::permission_bits;
using testing::read_bytes;
using testing::write_bytes;

// Saves and loads accounts through a keyring-backed store and checks where each half ends up: the
// id in a JSON file, the password in the store. The first test goes through save_account; the
// others write the file by hand, load it, and compare the returned fields with what was in the
// file and the store. GoogleTest builds the fixture anew for each test, so the folder starts
// empty.
class AccountWithKeyring : public testing::TestKeyring {
  protected:
    std::string path() const {
        return folder.filePath("tavno_login_credentials.json").toStdString();
    }

    QTemporaryDir folder;
    KeychainCredentialStore store;
};

TEST_F(AccountWithKeyring, SavedAccountFillsBothFieldsAndTheFileHoldsOnlyTheId) {
    save_account(path(), "  kim  ", " pass word ", store);

    // The id loses its outer spaces, but the password keeps them, since a space can be part of a
    // secret.
    EXPECT_EQ(read_bytes(path()), "{\n  \"login_id\": \"kim\"\n}");
    EXPECT_EQ(permission_bits(path()), 0600u);
    EXPECT_EQ(store.lookup("kim"), " pass word ");

    for (bool silent : {true, false}) {
        const AccountLoad load = load_account(path(), silent, store);
        ASSERT_TRUE(load.fields);
        EXPECT_EQ(load.fields->login_id, "kim");
        EXPECT_EQ(load.fields->login_password, " pass word ");
        EXPECT_THAT(load.log_messages, ElementsAre("계정 불러오기: " + path()));
        EXPECT_FALSE(load.refusal);
    }
}

TEST_F(AccountWithKeyring, IdWithoutAStoredSecretGivesAnEmptyPassword) {
    write_bytes(path(), R"({"login_id": "lee"})");
    const AccountLoad load = load_account(path(), false, store);
    ASSERT_TRUE(load.fields);
    EXPECT_EQ(load.fields->login_id, "lee");
    EXPECT_EQ(load.fields->login_password, "");
    EXPECT_FALSE(load.refusal);
}

TEST_F(AccountWithKeyring, PasswordInAnOlderFileIsUsedAndMovedIntoTheStore) {
    // The stale entry makes the two sources disagree: the file's password must win and also
    // replace what the store held.
    store.store("park", "stale");
    write_bytes(path(), R"({"login_id": "park", "login_password": " 옛 비번 ", "memo": 1})");

    const AccountLoad load = load_account(path(), true, store);

    ASSERT_TRUE(load.fields);
    EXPECT_EQ(load.fields->login_id, "park");
    EXPECT_EQ(load.fields->login_password, " 옛 비번 ");
    EXPECT_THAT(load.log_messages,
                ElementsAre("계정 파일에 있던 비밀번호를 자격 증명 저장소로 옮기고 파일에서 "
                            "지웠습니다.",
                            "계정 불러오기: " + path()));
    EXPECT_EQ(store.lookup("park"), " 옛 비번 ");
    // Only the password member leaves the file; a member the account code has no field for, such
    // as memo, survives the rewrite.
    EXPECT_EQ(read_bytes(path()), "{\n  \"login_id\": \"park\",\n  \"memo\": 1\n}");
    EXPECT_EQ(permission_bits(path()), 0600u);

    // The file no longer has a password, so this second load can only get it from the store.
    const AccountLoad again = load_account(path(), true, store);
    EXPECT_EQ(again.fields->login_password, " 옛 비번 ");
}

TEST_F(AccountWithKeyring, BlankPasswordInTheFileDefersToTheStore) {
    store.store("choi", "from store");
    // Two spaces count as no password; taken literally, they would hide the stored one.
    write_bytes(path(), R"({"login_id": "choi", "login_password": "  "})");
    const AccountLoad load = load_account(path(), false, store);
    EXPECT_EQ(load.fields->login_password, "from store");
}

}  // namespace
}  // namespace tavno::storage
