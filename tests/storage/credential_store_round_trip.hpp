#pragma once
// What the credential store does with the secrets of two accounts, whichever the platform's
// store is: look up, replace and remove each on its own. Starts from a store without them.

#include <gtest/gtest.h>

#include "storage/credential_store.hpp"

namespace tavno::storage::testing {

inline void expect_secrets_kept_per_account(CredentialStore& store) {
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

}  // namespace tavno::storage::testing
