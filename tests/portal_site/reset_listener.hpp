#pragma once
// A second listener on 127.0.0.1 that never answers: it reads each request whole, tells its
// target, then resets the connection (SO_LINGER 0), so the browser sees what a dropped portal
// connection gives it, a transport failure with no HTTP status. The HTTP server the site is
// built on always writes a status line before it closes, so it cannot play this itself.

#include <functional>
#include <string>
#include <thread>

namespace tavno::testing {

class ResetListener {
  public:
    // Gets the request's target ("/app/work_report_save.php?no=3") before its connection is
    // reset; called on the listener's thread.
    using RequestSeen = std::function<void(const std::string& target)>;

    ResetListener() = default;
    ~ResetListener();
    ResetListener(const ResetListener&) = delete;
    ResetListener& operator=(const ResetListener&) = delete;

    // Binds a free port; throws std::runtime_error. Once only.
    void start(RequestSeen seen);
    // Stops at once, a request being read included; also done by the destructor.
    void stop();
    // 0 before start().
    unsigned short port() const { return port_; }

  private:
    void serve();
    // The request's target, once the request has come whole; empty when it did not come within
    // the time limit or stop() was asked meanwhile.
    std::string read_request(int connection);

    RequestSeen seen_;
    int listener_ = -1;
    // stop() writes to the one end to wake the thread that waits on the other.
    int wake_read_ = -1;
    int wake_write_ = -1;
    unsigned short port_ = 0;
    std::thread thread_;
};

}  // namespace tavno::testing
