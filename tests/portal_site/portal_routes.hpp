#pragma once
// The portal's addresses and what each of them answers.

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include <httplib.h>

#include "call_book.hpp"
#include "session_gate.hpp"

namespace tavno::testing {

// Everything the handlers share; they run on the server's pool of threads.
class PortalState {
  public:
    explicit PortalState(std::filesystem::path site_dir) : site_dir(std::move(site_dir)) {}

    void set_listener(std::function<void(const std::string&)> listener);
    void tell(const std::string& line);

    const std::filesystem::path site_dir;
    CallBook book;
    SessionGate sessions;

  private:
    std::mutex listener_mutex_;
    std::function<void(const std::string&)> listener_;
};

void add_portal_routes(httplib::Server& server, PortalState& state);

}  // namespace tavno::testing
