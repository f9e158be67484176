#pragma once
// Who is signed in: the session tokens handed out by logins and the cookie that carries them.

#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace tavno::testing {

class SessionGate {
  public:
    static constexpr std::string_view cookie_name = "PORTALSESSID";

    // A fresh unguessable token; the caller sends it as the cookie's value.
    std::string open_session();
    // Whether a request's Cookie header carries a token this gate handed out.
    bool admits(std::string_view cookie_header) const;
    // Every session handed out so far ends; a new login opens a new one.
    void end_all();

  private:
    mutable std::mutex mutex_;
    std::set<std::string, std::less<>> tokens_;
};

}  // namespace tavno::testing
