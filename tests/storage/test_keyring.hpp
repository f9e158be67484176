#pragma once
// A fixture for tests that use the Secret Service started by scripts/with-test-keyring.sh.

#include <gtest/gtest.h>
#include <QtGlobal>

namespace tavno::storage::testing {

class TestKeyring : public ::testing::Test {
  protected:
    // Outside the harness these tests would write to the user's own keyring: fail instead.
    void SetUp() override {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("TAVNO_TEST_KEYRING"))
            << "run this test through scripts/with-test-keyring.sh";
    }
};

}  // namespace tavno::storage::testing
