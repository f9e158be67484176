#pragma once
// How a command reports a reason to stop that the user can act on.

#include <stdexcept>
#include <string>

namespace tavno {

// Thrown before a command changes anything; the window shows what() in a box of the given
// kind under title(), so every command handles its refusals with one catch.
class CommandRefused : public std::runtime_error {
  public:
    enum class Box { warning, error };

    CommandRefused(Box box, std::string title, const std::string& text)
        : std::runtime_error(text), box_(box), title_(std::move(title)) {}

    Box box() const noexcept { return box_; }
    const std::string& title() const noexcept { return title_; }

  private:
    Box box_;
    std::string title_;
};

}  // namespace tavno
