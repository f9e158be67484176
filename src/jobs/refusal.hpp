#pragma once
// How a command reports a reason to stop that the user can act on.

#include <stdexcept>
#include <string>

namespace tavno {

// A modal box's kind, title and text (what()). A command throws it before it changes anything;
// a command that goes on regardless (the silent account load) hands it back instead. The window
// shows every refusal the same way.
class Refusal : public std::runtime_error {
  public:
    enum class Kind { warning, error };

    Refusal(Kind kind, std::string title, const std::string& text)
        : std::runtime_error(text), kind_(kind), title_(std::move(title)) {}

    Kind kind() const noexcept { return kind_; }
    const std::string& title() const noexcept { return title_; }

  private:
    Kind kind_;
    std::string title_;
};

}  // namespace tavno
