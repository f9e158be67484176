#pragma once

#include <memory>
#include <optional>
#include <string>

namespace tavno::cdp {

namespace detail {
struct DialogState;
}

// A page dialog (alert, confirm, prompt, beforeunload), handed to the page's dialog listeners.
class Dialog {
  public:
    const std::string& message() const;
    // "alert", "confirm", "prompt" or "beforeunload".
    const std::string& type() const;
    const std::string& default_value() const;
    bool handled() const;
    // Answers OK (with the prompt text for a prompt); throws Error when already answered.
    void accept(const std::optional<std::string>& prompt_text = {});
    // Answers Cancel; throws Error when already answered.
    void dismiss();

    explicit Dialog(std::shared_ptr<detail::DialogState> state) : s_(std::move(state)) {}

  private:
    std::shared_ptr<detail::DialogState> s_;
};

}  // namespace tavno::cdp
