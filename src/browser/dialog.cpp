/*
 * Answers a page dialog through the page that raised it, and lets each dialog be answered only
 * once; accept() and dismiss() share one path.
 */
#include "browser/dialog.hpp"

#include "browser/errors.hpp"
#include "browser/internal.hpp"

namespace tavno::cdp {

namespace {

void answer(detail::DialogState& s, bool accept, const std::optional<std::string>& prompt_text) {
    if (s.handled)
        throw Error(std::string("cdp: Cannot ") + (accept ? "accept" : "dismiss") +
                    " dialog which is already handled!");
    // The dialog does not keep its page alive, so the page may be gone by now.
    auto page = s.page.lock();
    if (!page) throw ClosedError("cdp: the page has been closed");
    // Marked before the call, so a second answer is refused even while this one waits or after it
    // fails.
    s.handled = true;
    detail::Json params = {{"accept", accept}};
    if (prompt_text)
        params["promptText"] = *prompt_text;
    else if (accept && s.type == "prompt")
        params["promptText"] = s.default_prompt;  // as OK pressed without typing
    page->call("Page.handleJavaScriptDialog", std::move(params));
}

}  // namespace

const std::string& Dialog::message() const { return s_->message; }
const std::string& Dialog::type() const { return s_->type; }
const std::string& Dialog::default_value() const { return s_->default_prompt; }
bool Dialog::handled() const { return s_->handled; }

void Dialog::accept(const std::optional<std::string>& prompt_text) {
    answer(*s_, true, prompt_text);
}

void Dialog::dismiss() { answer(*s_, false, std::nullopt); }

}  // namespace tavno::cdp
