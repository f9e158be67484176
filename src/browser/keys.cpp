/*
 * Turns a key name into the four values a key press needs, trying a fixed table of named keys
 * first and then single printable ASCII characters. A name that fits neither throws, so the caller
 * gets no half-filled definition.
 */
#include "browser/keys.hpp"

#include "browser/errors.hpp"

#include <array>

namespace tavno::cdp::detail {

KeyDefinition key_definition(const std::string& name) {
    struct Named {
        const char* name;
        KeyDefinition def;
    };
    static const std::array<Named, 16> named = {{
        {"Enter", {"Enter", "Enter", 13, "\r"}},
        {"Tab", {"Tab", "Tab", 9, ""}},
        {"Escape", {"Escape", "Escape", 27, ""}},
        {"Backspace", {"Backspace", "Backspace", 8, ""}},
        {"Delete", {"Delete", "Delete", 46, ""}},
        {"Insert", {"Insert", "Insert", 45, ""}},
        {"PageUp", {"PageUp", "PageUp", 33, ""}},
        {"PageDown", {"PageDown", "PageDown", 34, ""}},
        {"End", {"End", "End", 35, ""}},
        {"Home", {"Home", "Home", 36, ""}},
        {"ArrowLeft", {"ArrowLeft", "ArrowLeft", 37, ""}},
        {"ArrowUp", {"ArrowUp", "ArrowUp", 38, ""}},
        {"ArrowRight", {"ArrowRight", "ArrowRight", 39, ""}},
        {"ArrowDown", {"ArrowDown", "ArrowDown", 40, ""}},
        {"Space", {" ", "Space", 32, " "}},
        {" ", {" ", "Space", 32, " "}},
    }};
    for (const auto& k : named)
        if (name == k.name) return k.def;
    if (name.size() == 1) {
        const char c = name[0];
        // Letters share one code and key number in both cases, and only key and text keep the
        // case: "a" gives KeyA, 65, "a".
        if (c >= 'a' && c <= 'z')
            return {name, std::string("Key") + char(c - 'a' + 'A'), c - 'a' + 'A', name};
        if (c >= 'A' && c <= 'Z') return {name, std::string("Key") + c, c, name};
        if (c >= '0' && c <= '9') return {name, std::string("Digit") + c, c, name};
        // Punctuation has no code and number 0, so its text carries it. A non-ASCII character is
        // several UTF-8 bytes long and ends in the throw below.
        if (c > ' ' && c < 127) return {name, "", 0, name};
    }
    throw Error("cdp: keyboard.press: unknown key \"" + name + "\"");
}

}  // namespace tavno::cdp::detail
