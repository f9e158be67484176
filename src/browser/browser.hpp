#pragma once

#include "browser/context.hpp"

#include <filesystem>
#include <memory>
#include <optional>

namespace tavno::cdp {

namespace detail {
struct BrowserState;
}

class Browser {
  public:
    explicit Browser(std::shared_ptr<detail::BrowserState> state) : s_(std::move(state)) {}
    ~Browser();  // closes
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;

    // A new context, optionally starting with the cookies and localStorage of a storage-state file.
    std::unique_ptr<Context> new_context(
        const std::optional<std::filesystem::path>& storage_state = {});
    bool is_connected() const;
    // Ends the browser (Browser.close, then its process group killed if it has not exited in
    // time) and removes its temporary profile. Idempotent; may be called from any thread.
    void close();
    int process_id() const;

    std::filesystem::path profile_dir() const;

  private:
    std::shared_ptr<detail::BrowserState> s_;
};

}  // namespace tavno::cdp
