#pragma once
// Where the portal password lives: one secret per login id, never in a file of ours.

#include <optional>
#include <stdexcept>
#include <string>

namespace tavno::storage {

// The store is missing, locked, refused or did not answer; what() says which, in Korean.
class CredentialStoreError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class CredentialStore {
  public:
    virtual ~CredentialStore() = default;

    // Replaces an earlier secret of the same account.
    virtual void store(const std::string& account, const std::string& secret) = 0;
    // nullopt when the store holds no secret for the account.
    virtual std::optional<std::string> lookup(const std::string& account) = 0;
    // Removing an account that has no secret is not an error.
    virtual void remove(const std::string& account) = 0;
};

}  // namespace tavno::storage
