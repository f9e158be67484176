#include "storage/keychain_credential_store.hpp"

#include <signal.h>

#include <chrono>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QTimer>

#include "credential_store_round_trip.hpp"
#include "test_keyring.hpp"

namespace tavno::storage {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using KeychainStore = testing::TestKeyring;

TEST_F(KeychainStore, StoresLooksUpReplacesAndRemovesSecrets) {
    KeychainCredentialStore store;
    testing::expect_secrets_kept_per_account(store);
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

// A locked keyring wants its unlock prompt, which cannot open without a display. The answer
// comes at once all the same: no secret from a lookup, a clear refusal for a store.
TEST_F(KeychainStore, LockedKeyringAnswersAtOnceWithoutTheSecret) {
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
    EXPECT_EQ(store.lookup("kim"), std::nullopt);
    try {
        store.store("kim", "new");
        ADD_FAILURE() << "a locked keyring took a secret";
    } catch (const CredentialStoreError& error) {
        EXPECT_THAT(error.what(), HasSubstr("자격 증명 저장소가 접근을 거부했습니다"));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
}

// Resumes the stopped daemon whatever the test's outcome, or the harness could not end it.
struct Stopped {
    explicit Stopped(pid_t pid) : pid(pid) { kill(pid, SIGSTOP); }
    ~Stopped() { kill(pid, SIGCONT); }
    pid_t pid;
};

// A store that takes calls and never answers (the keyring daemon, stopped) must not hold the
// window: the call ends at its bound with a clear error, and the store serves again once it
// answers.
TEST_F(KeychainStore, StoreThatNeverAnswersEndsAtTheBound) {
    KeychainCredentialStore store(1s);
    store.store("kim", "pw");
    const auto daemon =
        QDBusConnection::sessionBus().interface()->servicePid("org.freedesktop.secrets");
    ASSERT_TRUE(daemon.isValid()) << daemon.error().message().toStdString();

    std::chrono::steady_clock::duration waited{};
    {
        const Stopped stopped(static_cast<pid_t>(daemon.value()));
        const auto start = std::chrono::steady_clock::now();
        try {
            store.lookup("kim");
            ADD_FAILURE() << "a stopped store answered";
        } catch (const CredentialStoreError& error) {
            EXPECT_THAT(error.what(), HasSubstr("1초 안에 응답하지 않았습니다"));
        }
        waited = std::chrono::steady_clock::now() - start;
    }
    EXPECT_GE(waited, 1s);
    EXPECT_LT(waited, 3s);
    EXPECT_EQ(KeychainCredentialStore(10s).lookup("kim"), "pw");
}

}  // namespace
}  // namespace tavno::storage
