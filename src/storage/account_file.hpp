#pragma once
// The remembered account: the login id in the account file, the password in the credential
// store.

#include <optional>
#include <string>
#include <vector>

#include "jobs/refusal.hpp"
#include "storage/credential_store.hpp"

namespace tavno::storage {

// The working directory joined with the account file's name, taken afresh at every call.
std::string credentials_file_path();

// Writes the trimmed id to the account file (owner-only) and the untrimmed password to the
// store under that id. Throws Refusal: a warning box when either field is empty (nothing is
// written), an error box when the file or the store fails.
void save_account(const std::string& path, const std::string& login_id,
                  const std::string& login_password, CredentialStore& store);

std::string account_saved_line(const std::string& path);

struct AccountFields {
    std::string login_id;
    std::string login_password;
};

// What loading the account asks of the command, in this order: fill the two fields when
// fields is set, log each message, then show the refusal when there is one.
struct AccountLoad {
    std::optional<AccountFields> fields;
    std::vector<std::string> log_messages;
    std::optional<Refusal> refusal;
};

// Loud (silent false) reports problems in a box; silent reports them only as log messages and
// stays quiet when there is no account file. A password still held by an older account file
// is used, moved into the store and removed from the file. Never throws for a missing,
// unreadable or malformed file or an unavailable store.
AccountLoad load_account(const std::string& path, bool silent, CredentialStore& store);

}  // namespace tavno::storage
