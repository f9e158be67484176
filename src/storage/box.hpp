#pragma once
// What a command shows in a modal box instead of going on, and the error that carries it.

#include <stdexcept>
#include <string>
#include <utility>

namespace tavno::storage {

enum class BoxKind { warning, error };

struct Box {
    BoxKind kind;
    std::string title;
    std::string text;
};

// A failure the user can act on; what() is the box's text.
class Refusal : public std::runtime_error {
  public:
    explicit Refusal(Box box) : std::runtime_error(box.text), box_(std::move(box)) {}
    const Box& box() const noexcept { return box_; }

  private:
    Box box_;
};

}  // namespace tavno::storage
