/*
 * Reads page files and makes values fit for their place in a page: HTML text and attributes, JSON
 * answers, or JSON inside a script element. fill_placeholders puts its values in as given, so the
 * caller has to escape them first. The functions work on their arguments and keep no state between
 * calls.
 */
#include "page_text.hpp"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace tavno::testing {

std::string read_site_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string fill_placeholders(std::string_view page,
                              const std::map<std::string, std::string>& values) {
    std::string filled;
    while (!page.empty()) {
        const auto open = page.find("{{");
        // With no placeholder left, open is npos and substr gives the whole rest, which is why
        // this stands before the break.
        filled += page.substr(0, open);
        if (open == std::string_view::npos) break;
        const auto close = page.find("}}", open);
        if (close == std::string_view::npos) throw std::runtime_error("unclosed placeholder");
        // Taken letter for letter: blanks inside the braces belong to the name and would make the
        // lookup throw.
        const std::string name(page.substr(open + 2, close - open - 2));
        const auto value = values.find(name);
        if (value == values.end()) throw std::runtime_error("no value for placeholder " + name);
        // Appended to the result and not scanned again, so a "{{" inside a value stays plain text.
        filled += value->second;
        page.remove_prefix(close + 2);
    }
    return filled;
}

// One pass over the input, so the "&" of an entity just written is not escaped a second time.
std::string html_escaped(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&#39;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

std::string with_name_changed(std::string_view page, std::string_view from, std::string_view to) {
    // The leading space keeps an attribute such as data-name from matching its last part.
    const std::string old_name = " name=\"" + html_escaped(from) + "\"";
    const std::string new_name = " name=\"" + html_escaped(to) + "\"";
    std::string changed;
    for (auto at = page.find(old_name); at != std::string_view::npos; at = page.find(old_name)) {
        changed += page.substr(0, at);
        changed += new_name;
        // Cutting the page behind the match keeps the search from meeting the new name, so the
        // loop ends even when both names are equal.
        page.remove_prefix(at + old_name.size());
    }
    changed += page;
    return changed;
}

std::string json_text(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string script_json(const nlohmann::json& value) {
    // "<" only ever occurs inside JSON strings, where \u003c means the same.
    std::string text;
    for (const char c : json_text(value)) {
        if (c == '<')
            text += "\\u003c";
        else
            text += c;
    }
    return text;
}

}  // namespace tavno::testing
