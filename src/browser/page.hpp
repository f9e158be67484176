#pragma once

#include "browser/dialog.hpp"
#include "browser/locator.hpp"
#include "browser/request_watch.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavno::cdp {

namespace detail {
struct PageState;
}

// One tab. Drive it from one thread at a time. Dialog listeners run on that thread while it is
// inside any call (or wait) of this page; a dialog that no listener answered is dismissed
// (beforeunload: accepted).
class Page {
  public:
    explicit Page(std::shared_ptr<detail::PageState> state) : s_(std::move(state)) {}

    // Time limit of every step given none of its own (default 30000 ms).
    void set_default_timeout(int ms);
    int default_timeout() const;

    // Returns once the new document has committed and fired "load".
    void goto_url(const std::string& url);
    std::string url() const;

    void on_dialog(std::function<void(Dialog&)> listener);
    void once_dialog(std::function<void(Dialog&)> listener);

    Locator locator(const std::string& selector) const;
    Locator get_by_role(const std::string& role, const std::optional<std::string>& name = {}) const;

    // An expression, or the text of a function which is called with arg (passed as JSON data).
    // Promises are awaited; the result comes back as JSON (undefined as null).
    nlohmann::ordered_json evaluate(const std::string& script,
                                    const nlohmann::ordered_json& arg = nullptr);

    // A PNG of the whole page, below the window's lower edge too (cut off at kMaxCaptureHeight
    // CSS pixels: a page of endless height would not fit in memory).
    std::string screenshot_full_page(std::optional<int> timeout_ms = {});
    // The document as it stands now, script changes included: its doctype and the outer HTML
    // of its root element.
    std::string content(std::optional<int> timeout_ms = {});
    static constexpr int kMaxCaptureHeight = 16384;
    static constexpr int kMaxCaptureWidth = 4096;

    // Keeps the requests the page sends from now on (documents, XHR, fetch) with their answers,
    // as its events tell them while this page's calls and waits run; those kept before go.
    void watch_requests();
    void stop_watching_requests();
    const std::vector<SentRequest>& watched_requests() const;

    void wait_for_timeout(int ms);
    // The same wait, ended early once `done` holds; it is tested after each event the page
    // handles (a dialog's listeners included). True when it ended early.
    bool wait_for_timeout_unless(int ms, const std::function<bool()>& done);
    // A turn of the mouse wheel at the mouse's position.
    void mouse_wheel(double dx, double dy);
    // Presses and releases a key: "Enter", "Tab", "Escape", "Backspace", "Delete", "PageUp",
    // "PageDown", "Home", "End", "ArrowUp"/"Down"/"Left"/"Right", "Space", or one character.
    void keyboard_press(const std::string& key);

  private:
    std::shared_ptr<detail::PageState> s_;
};

}  // namespace tavno::cdp
