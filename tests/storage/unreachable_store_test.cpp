// No session bus at all: the credential store must fail at once with a clear message, and the
// account flows must say so without losing what the file holds.

#include <chrono>
#include <cstdlib>
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QTemporaryDir>

#include "file_helpers.hpp"
#include "storage/account_file.hpp"
#include "storage/keychain_credential_store.hpp"

namespace tavno::storage {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::read_bytes;
using testing::write_bytes;

class UnreachableStore : public ::testing::Test {
  protected:
    // Set before anything in this process connects to a bus.
    static void SetUpTestSuite() {
        // The final 1 overwrites a value already set, so a real session bus in the environment is
        // not used.
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tavno-test-bus", 1);
        // D-Bus can find or start a session bus through the X11 display, so that way is closed
        // too.
        unsetenv("DISPLAY");
    }

    std::string path() const {
        return folder.filePath("tavno_login_credentials.json").toStdString();
    }

    QTemporaryDir folder;
    // A bound far above what the failure may take, so only a real answer can pass.
    KeychainCredentialStore store{20s};
};

TEST_F(UnreachableStore, EveryCallFailsFastWithAClearMessage) {
    // std::function gives the three lambdas one type, so that they fit in an array.
    const std::function<void()> calls[] = {
        [&] { store.store("kim", "pw"); },
        [&] { store.lookup("kim"); },
        [&] { store.remove("kim"); },
    };
    for (const auto& call : calls) {
        const auto start = std::chrono::steady_clock::now();
        try {
            call();
            ADD_FAILURE() << "a store without a bus answered";
        } catch (const CredentialStoreError& error) {
            EXPECT_THAT(error.what(), HasSubstr("자격 증명 저장소"));
        }
        // Far below the store's own limit of 20 seconds: a call that merely waited until its time
        // ran out would throw the right error and still fail here.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    }
}

TEST_F(UnreachableStore, SavingKeepsTheIdAndSaysThePasswordWasNotStored) {
    try {
        save_account(path(), "kim", "pw", store);
        ADD_FAILURE() << "saving reported success";
    } catch (const Refusal& refusal) {
        EXPECT_EQ(refusal.kind(), Refusal::Kind::error);
        EXPECT_EQ(refusal.title(), "계정 저장 실패");
        EXPECT_THAT(std::string(refusal.what()),
                    HasSubstr("비밀번호는 자격 증명 저장소에 저장하지 못했습니다"));
    }
    // The id is written although the call throws, and the password appears nowhere in the file.
    EXPECT_EQ(read_bytes(path()), "{\n  \"login_id\": \"kim\"\n}");
}

TEST_F(UnreachableStore, LoadingFillsTheIdAndReportsTheStoreInEitherMode) {
    write_bytes(path(), R"({"login_id": "kim"})");

    // With true, the store's failure goes into the log messages and no refusal is set. With false,
    // below, it comes back as a warning for the caller to show, and the log keeps just the line
    // about loading. The id is filled in both times.
    const AccountLoad silent = load_account(path(), true, store);
    // An assertion, because the lines after it dereference the optional.
    ASSERT_TRUE(silent.fields);
    EXPECT_EQ(silent.fields->login_id, "kim");
    EXPECT_EQ(silent.fields->login_password, "");
    EXPECT_THAT(
        silent.log_messages,
        ElementsAre(HasSubstr("저장된 비밀번호를 자격 증명 저장소에서 불러오지 못했습니다: "),
                    "계정 불러오기: " + path()));
    EXPECT_FALSE(silent.refusal);

    const AccountLoad loud = load_account(path(), false, store);
    ASSERT_TRUE(loud.fields);
    EXPECT_EQ(loud.fields->login_id, "kim");
    EXPECT_THAT(loud.log_messages, ElementsAre("계정 불러오기: " + path()));
    ASSERT_TRUE(loud.refusal);
    EXPECT_EQ(loud.refusal->kind(), Refusal::Kind::warning);
    EXPECT_EQ(loud.refusal->title(), "비밀번호 불러오기 실패");
}

TEST_F(UnreachableStore, PasswordInAnOlderFileStaysThereUntilTheStoreTakesIt) {
    const std::string old_file = R"({"login_id": "park", "login_password": "옛 비번"})";
    write_bytes(path(), old_file);

    const AccountLoad load = load_account(path(), false, store);

    ASSERT_TRUE(load.fields);
    EXPECT_EQ(load.fields->login_password, "옛 비번");
    ASSERT_TRUE(load.refusal);
    EXPECT_EQ(load.refusal->title(), "비밀번호 옮기기 실패");
    // The file holds the only copy of the password until the store accepts it, so it must stay
    // byte for byte as it was, even though the loaded fields already carry the password.
    EXPECT_EQ(read_bytes(path()), old_file);
}

}  // namespace
}  // namespace tavno::storage
