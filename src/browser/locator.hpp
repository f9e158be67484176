#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavno::cdp {

namespace detail {
struct PageState;

struct LocatorStep {
    enum class Kind { selector, role, filter, nth };
    Kind kind;
    std::string text;                 // selector, role, or regular expression
    std::optional<std::string> name;  // accessible name (role)
    int index = 0;                    // nth
};
}  // namespace detail

// How select_option() found its option.
enum class OptionMatch { label, value };

// One look at an element for a click, without waiting for it to become ready.
struct ClickTry {
    // The mouse events went out: the press is the page's now, whatever comes of it.
    bool pressed = false;
    // Pressed, but the browser had not confirmed the events within their limit: the page was busy
    // with the press (a script running, a request held). Pressing again would press twice.
    bool unconfirmed = false;
    // No element matches: it may yet come.
    bool absent = false;
    // The element is in the page but not visible: only a change of the page shows it.
    bool hidden = false;
    // Another element at the element's centre would have taken the click.
    bool covered = false;
    // Why it could not take the click now ("no element matches", "element is not visible", …);
    // empty when pressed.
    std::string reason;
};

// A lazy query of elements on a page, resolved afresh at every use. Cheap to copy.
//
// Selectors: CSS; CSS ending in ":visible"; CSS with ":has-text("…")" clauses (case-insensitive
// substring of the white-space-folded text, so ancestors match too); "xpath=…" (also a selector
// starting with "//" or ".."). ":visible" and ":has-text" belong to the last compound selector.
//
// Actions on a query that matches several elements fail with an "N elements" error; first()
// and nth() narrow it.
class Locator {
  public:
    Locator locator(const std::string& selector) const;
    // Role ("link", "button", "textbox", …) and accessible name: case-insensitive substring after
    // white-space folding. Elements hidden from assistive technology and the scope itself excluded.
    Locator get_by_role(const std::string& role, const std::optional<std::string>& name = {}) const;
    // Keeps elements whose rendered text (innerText) has a match of the ECMAScript pattern.
    Locator filter_has_text(const std::string& ecmascript_regex) const;
    Locator first() const;
    Locator nth(int index) const;  // negative counts from the end

    // Number of matching elements now; does not wait.
    int count() const;
    // Whether the element is visible now; false when nothing matches; does not wait.
    bool is_visible() const;

    // Waits until attached, visible, stable, enabled and not covered; scrolls it into view and
    // clicks the centre of its first visible box with trusted mouse events.
    void click(std::optional<int> timeout_ms = {}) const;
    // Clicks as click() does when the element can take a click now (attached, visible, enabled,
    // stable, not covered), else says why not; never waits for it. `timeout_ms` bounds the look.
    ClickTry try_click(int timeout_ms) const;
    // input (text-like types typed; date/time types set directly), textarea or contenteditable.
    void fill(const std::string& text, std::optional<int> timeout_ms = {}) const;
    void select_option_by_label(const std::string& label, std::optional<int> timeout_ms = {}) const;
    void select_option_by_value(const std::string& value, std::optional<int> timeout_ms = {}) const;
    // The option whose label is the text, else the one whose value is: both are looked for at
    // every try, so an option found only by its value costs no wait for a label.
    OptionMatch select_option(const std::string& label_or_value,
                              std::optional<int> timeout_ms = {}) const;
    // Refuses a path that does not exist.
    void set_input_files(const std::filesystem::path& file,
                         std::optional<int> timeout_ms = {}) const;
    std::string inner_text(int timeout_ms) const;
    // Calls the page function `function` with the one element matched now and `arg` (passed as
    // JSON data, never spliced into the script); its result comes back as JSON. Does not wait:
    // fails at once unless exactly one element matches.
    nlohmann::ordered_json evaluate(const std::string& function,
                                    const nlohmann::ordered_json& arg = nullptr) const;
    void scroll_into_view_if_needed(int timeout_ms) const;

    // The query as written, e.g. locator("li").get_by_role("button", name="Start Work").first()
    const std::string& description() const { return description_; }

  private:
    friend class Page;
    Locator(std::shared_ptr<detail::PageState> page, std::vector<detail::LocatorStep> steps,
            std::string description);
    Locator with(detail::LocatorStep step, const std::string& description_suffix) const;

    std::shared_ptr<detail::PageState> page_;
    std::vector<detail::LocatorStep> steps_;
    std::string description_;
};

}  // namespace tavno::cdp
