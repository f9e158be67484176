// Any bytes as the account file, read at start (silent) and through the button: a box or a log
// line, never a crash, and fields only from a file that is a JSON object.

#include <cstdint>
#include <cstdlib>
#include <map>

#include <nlohmann/json.hpp>

#include "scratch_file.hpp"
#include "storage/account_file.hpp"

namespace {

// The store's behaviour is not under test; an old file's password is moved into it.
class MemoryStore : public tavno::storage::CredentialStore {
  public:
    void store(const std::string& account, const std::string& secret) override {
        secrets_[account] = secret;
    }
    std::optional<std::string> lookup(const std::string& account) override {
        const auto found = secrets_.find(account);
        if (found == secrets_.end()) return std::nullopt;
        return found->second;
    }
    void remove(const std::string& account) override { secrets_.erase(account); }

  private:
    std::map<std::string, std::string> secrets_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MemoryStore store;
    for (const bool silent : {true, false}) {
        const std::string path =
            tavno::fuzz::write_scratch_file("tavno_login_credentials.json", data, size);
        const tavno::storage::AccountLoad load = tavno::storage::load_account(path, silent, store);
        if (!load.fields && load.log_messages.empty() && !load.refusal) std::abort();
        if (silent && load.refusal) std::abort();
    }
    return 0;
}
