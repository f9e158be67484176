#pragma once

// The pipe to the browser: one reader thread splits the NUL-terminated JSON messages, hands
// replies to the call waiting for them and queues events on their (flattened) session. A call
// blocks its caller until the reply, its deadline, or the end of the connection; while it
// waits, the caller handles the events of its own session (that is how page dialogs reach
// their listeners on the thread that drives the page).

#include "browser/platform.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace tavno::cdp::detail {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

class Connection;

// One flattened session (a page), or the browser itself (empty id).
class Session {
  public:
    const std::string& id() const { return id_; }
    // Called on the waiting thread for each queued event, with no lock held.
    void set_event_handler(std::function<void(const Json&)> handler);

  private:
    friend class Connection;
    explicit Session(std::string id) : id_(std::move(id)) {}
    std::string id_;
    std::deque<Json> events_;
    std::function<void(const Json&)> handler_;
    std::optional<std::string> closed_reason_;
};

class Connection {
  public:
    // Takes ownership of both pipe ends and starts the reader thread.
    Connection(platform::PipeEnd write_fd, platform::PipeEnd read_fd);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    std::shared_ptr<Session> browser_session() const { return root_; }
    std::shared_ptr<Session> add_session(const std::string& id);

    // Sends a command and waits for its reply. Error replies throw ProtocolError carrying the
    // browser's message; the deadline throws TimeoutError; a closed connection or session
    // throws ClosedError at once.
    Json call(const std::shared_ptr<Session>& session, const std::string& method, Json params,
              Clock::time_point deadline);
    struct Command {
        std::string method;
        Json params;
    };
    // Sends the commands at once, in order, and waits for all their replies: one round trip
    // instead of one each, for commands the browser must take in this order anyway (the parts of
    // one input gesture). Fails as call() does, with the first command that fails.
    std::vector<Json> call_all(const std::shared_ptr<Session>& session,
                               const std::vector<Command>& commands, Clock::time_point deadline);
    // A command sent at once whose reply is awaited later by finish() (or dropped by abandon()),
    // so that the browser works on it while the caller sends others.
    struct InFlight {
        std::shared_ptr<Session> session;
        std::int64_t id = 0;
        std::string method;
    };
    InFlight start(const std::shared_ptr<Session>& session, const std::string& method, Json params);
    // Waits for the reply as call() does, and fails as it does.
    Json finish(const InFlight& command, Clock::time_point deadline);
    void abandon(const InFlight& command);
    // Sends a command whose reply nobody waits for.
    void post(const std::shared_ptr<Session>& session, const std::string& method, Json params);

    // Handles the session's events until pred() holds (true) or the deadline passes (false).
    // Throws ClosedError when the session or connection ends meanwhile.
    bool pump_until(const std::shared_ptr<Session>& session, Clock::time_point deadline,
                    const std::function<bool()>& pred);

    bool is_closed() const;
    std::string closed_reason() const;
    // Marks the connection closed with a reason (used when we end the browser ourselves).
    void mark_closed(const std::string& reason);
    // Stops the reader and closes the descriptors. Idempotent.
    void shutdown();

  private:
    struct Pending {
        std::optional<Json> reply;
    };

    std::int64_t send_locked_id(const std::shared_ptr<Session>& session, const std::string& method,
                                Json params, bool want_reply);
    Json await_reply(const std::shared_ptr<Session>& session, std::int64_t id,
                     const std::string& method, Clock::time_point deadline);
    void forget_replies(const std::vector<std::int64_t>& ids);
    void reader_loop();
    void dispatch(Json message);
    void fail_everything(const std::string& reason);
    // With mu_ held: throws ClosedError when the session or connection is gone.
    void check_open_locked(const Session& session) const;
    // Runs one queued event of the session if there is one (unlocks meanwhile).
    bool run_one_event(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Session>& session);

    platform::PipeEnd write_fd_;
    platform::PipeEnd read_fd_;
    std::mutex write_mu_;
    mutable std::mutex mu_;
    std::condition_variable cv_;
    std::int64_t next_id_ = 1;
    std::unordered_map<std::int64_t, Pending> pending_;
    std::map<std::string, std::weak_ptr<Session>> sessions_;
    std::shared_ptr<Session> root_;
    std::optional<std::string> closed_reason_;
    std::thread reader_;
    std::once_flag shutdown_once_;
};

}  // namespace tavno::cdp::detail
