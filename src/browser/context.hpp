#pragma once

#include "browser/page.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>

namespace tavno::cdp {

namespace detail {
struct ContextState;
}

// A browser context: its own cookies and site storage.
class Context {
  public:
    explicit Context(std::shared_ptr<detail::ContextState> state) : s_(std::move(state)) {}
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    std::unique_ptr<Page> new_page();
    // {cookies: [...], origins: [{origin, localStorage: [{name, value}]}]}
    nlohmann::ordered_json storage_state_json();
    // Writes storage_state_json() to the file (owner-only, replaced atomically).
    void storage_state(const std::filesystem::path& file);
    // Closes the context and its pages. Idempotent; does nothing once the browser is gone.
    void close();

  private:
    std::shared_ptr<detail::ContextState> s_;
};

}  // namespace tavno::cdp
