// The Credential Manager as the program uses it: no application object, no event loop.

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "credential_store_round_trip.hpp"
#include "storage/keychain_credential_store.hpp"

namespace tavno::storage {
namespace {

using ::testing::HasSubstr;

TEST(CredentialManager, StoresLooksUpReplacesAndRemovesSecretsPerAccount) {
    KeychainCredentialStore store;
    // The manager keeps what an earlier run of these tests may have left.
    store.remove("김기사");
    store.remove("lee");
    testing::expect_secrets_kept_per_account(store);
    store.remove("lee");
}

// The manager keeps at most 2,560 bytes; a longer password is refused whole, never cut.
TEST(CredentialManager, RefusesASecretLongerThanTheManagerKeeps) {
    KeychainCredentialStore store;
    const std::string largest(2560, 'x');
    store.store("long", largest);
    EXPECT_EQ(store.lookup("long"), largest);

    try {
        store.store("long", largest + "y");
        ADD_FAILURE() << "stored a secret of 2,561 bytes";
    } catch (const CredentialStoreError& error) {
        EXPECT_THAT(error.what(), HasSubstr("비밀번호가 너무 깁니다"));
    }
    EXPECT_EQ(store.lookup("long"), largest);
    store.remove("long");
}

}  // namespace
}  // namespace tavno::storage
