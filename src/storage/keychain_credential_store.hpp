#pragma once
// The platform's per-user credential store: the Secret Service (or macOS' Keychain) through
// QtKeychain, with every wait bounded; on Windows the Credential Manager, called directly.

#include <chrono>
#include <string>
#include <string_view>

#include "storage/credential_store.hpp"

namespace tavno::storage {

// Through QtKeychain, each call waits in a local event loop that ignores user input, so it must
// run on a thread with a Qt event loop (the GUI thread) once a QCoreApplication exists. The
// Credential Manager answers at once; the timeout is not needed there.
class KeychainCredentialStore final : public CredentialStore {
  public:
    static constexpr std::string_view kService = "tavno-automation";
    // Long enough for the user to answer the store's own unlock prompt; QtKeychain has no
    // limit of its own, and a store that can show no prompt may never answer.
    static constexpr std::chrono::milliseconds kDefaultReplyTimeout{30'000};

    explicit KeychainCredentialStore(
        std::chrono::milliseconds reply_timeout = kDefaultReplyTimeout);

    void store(const std::string& account, const std::string& secret) override;
    std::optional<std::string> lookup(const std::string& account) override;
    void remove(const std::string& account) override;

  private:
    std::chrono::milliseconds reply_timeout_;
};

}  // namespace tavno::storage
