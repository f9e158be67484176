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

}  // namespace tavno::cdp
