#pragma once
// The portal's addresses and what each of them answers.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include <httplib.h>

#include "call_book.hpp"
#include "reset_listener.hpp"
#include "session_gate.hpp"

namespace tavno::testing {

// Everything the handlers share; they run on the server's pool of threads.
class PortalState {
  public:
    explicit PortalState(std::filesystem::path site_dir) : site_dir(std::move(site_dir)) {}

    void set_listener(std::function<void(const std::string&)> listener);
    void tell(const std::string& line);

    // Sessions end once this many completions have come in, counted over the site's life.
    void expire_sessions_after(std::size_t completions);
    void count_completion();
    void plan_outage(Outage outage);
    // The status to answer every request with now, or 0 outside an outage.
    int outage_status() const;

    // Keeps a request unanswered until the site stops, as a portal that hangs does.
    void hold_until_stopped();
    // Keeps a request unanswered this long, as a slow portal does; less when the site stops.
    void hold_for(std::chrono::milliseconds length);
    void stop_holding();

    const std::filesystem::path site_dir;
    CallBook book;
    SessionGate sessions;
    // Where a page sends the save whose connection is to be reset (PassingFault::reset).
    ResetListener resets;

  private:
    std::mutex listener_mutex_;
    std::function<void(const std::string&)> listener_;

    mutable std::mutex expiry_mutex_;
    std::size_t session_completions_ = 0;
    std::size_t completions_ = 0;
    Outage outage_;
    std::chrono::steady_clock::time_point outage_end_{};

    std::mutex hold_mutex_;
    std::condition_variable hold_released_;
    bool stopping_ = false;
};

void add_portal_routes(httplib::Server& server, PortalState& state);

// What a request that `resets` took counts for: a save of the call its target names.
void note_reset_save(PortalState& state, const std::string& target);

}  // namespace tavno::testing
