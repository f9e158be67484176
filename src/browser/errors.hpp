#pragma once

#include <stdexcept>
#include <string>

namespace tavno::cdp {

// Every failure of the driver. what() is the readable text shown to the user.
class Error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A time limit passed.
class TimeoutError : public Error {
  public:
    using Error::Error;
};

// The browser answered a command with an error; what() carries the browser's message.
class ProtocolError : public Error {
  public:
    using Error::Error;
};

// A script run in the page threw; what() carries the page's exception text.
class EvaluationError : public Error {
  public:
    using Error::Error;
};

// The browser, its connection or the page is gone (closed or crashed).
class ClosedError : public Error {
  public:
    using Error::Error;
};

// A storage-state file not taken, before anything of it reached the browser: not a regular file,
// beyond the size or nesting limits, unreadable or not a JSON object. The reason is in Korean,
// for the technician who has to act on it; what() adds the file.
class StorageStateRefused : public Error {
  public:
    StorageStateRefused(const std::string& reason, const std::string& file)
        : Error(reason + " (" + file + ")"), reason_(reason) {}
    // Without the file, for a caller that names it in its own words.
    const std::string& reason() const { return reason_; }

  private:
    std::string reason_;
};

}  // namespace tavno::cdp
