#include "storage/keychain_credential_store.hpp"

#include <chrono>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QTimer>

#include "test_keyring.hpp"

namespace tavno::storage {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using KeychainStore = testing::TestKeyring;

TEST_F(KeychainStore, StoresLooksUpReplacesAndRemovesSecrets) {
    KeychainCredentialStore store;
    EXPECT_EQ(store.lookup("김기사"), std::nullopt);

    store.store("김기사", " 비밀 번호 ");
    store.store("lee", "other");
    EXPECT_EQ(store.lookup("김기사"), " 비밀 번호 ");

    store.store("김기사", "새 비밀번호");
    EXPECT_EQ(store.lookup("김기사"), "새 비밀번호");
    EXPECT_EQ(store.lookup("lee"), "other");

    store.remove("김기사");
    EXPECT_EQ(store.lookup("김기사"), std::nullopt);
    EXPECT_NO_THROW(store.remove("김기사"));
    EXPECT_EQ(store.lookup("lee"), "other");
}

// The window calls the store from a command, inside its running event loop.
TEST_F(KeychainStore, WorksFromInsideARunningEventLoop) {
    KeychainCredentialStore store;
    std::optional<std::string> found;
    QTimer::singleShot(0, [&] {
        store.store("kim", "pw");
        found = store.lookup("kim");
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    EXPECT_EQ(found, "pw");
}

// A locked keyring wants an unlock prompt, which cannot open without a display: the call must
// end with a clear error within its bound instead of waiting forever.
TEST_F(KeychainStore, LockedKeyringGivesAClearErrorWithinTheBound) {
    KeychainCredentialStore store(3s);
    store.store("kim", "pw");
    QDBusMessage lock =
        QDBusMessage::createMethodCall("org.freedesktop.secrets", "/org/freedesktop/secrets",
                                       "org.freedesktop.Secret.Service", "Lock");
    lock << QVariant::fromValue(
        QList<QDBusObjectPath>{QDBusObjectPath("/org/freedesktop/secrets/collection/login")});
    const QDBusMessage reply = QDBusConnection::sessionBus().call(lock);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();

    const auto start = std::chrono::steady_clock::now();
    try {
        const auto secret = store.lookup("kim");
        ADD_FAILURE() << "a locked keyring answered: " << secret.value_or("<none>");
    } catch (const CredentialStoreError& error) {
        EXPECT_THAT(error.what(), HasSubstr("자격 증명 저장소"));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
}

}  // namespace
}  // namespace tavno::storage
