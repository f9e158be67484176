#include "browser/role_names.hpp"

#include <optional>

namespace tavno::cdp::detail {

namespace {

bool is_ascii_space(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Scripts with neither case nor white space among them, so that they fold to themselves.
bool is_caseless(char32_t c) {
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3131 && c <= 0x318E) ||
           (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0xA960 && c <= 0xA97F) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xD7B0 && c <= 0xD7FB);
}

// The length of the UTF-8 sequence at `at` and its code point, when well-formed.
std::optional<std::pair<std::size_t, char32_t>> decode(const std::string& s, std::size_t at) {
    const auto lead = static_cast<unsigned char>(s[at]);
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || at + length > s.size()) return std::nullopt;
    char32_t c = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(s[at + i]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (next & 0x3F);
    }
    return std::pair{length, c};
}

// The text as the page folds it, or nothing when it holds a character not known here.
std::optional<std::string> folded(const std::string& text) {
    std::string out;
    bool space = false;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (is_ascii_space(c)) {
                space = true;
            } else {
                if (space && !out.empty()) out += ' ';
                space = false;
                out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : text[i];
            }
            ++i;
            continue;
        }
        const auto decoded = decode(text, i);
        if (!decoded || !is_caseless(decoded->second)) return std::nullopt;
        if (space && !out.empty()) out += ' ';
        space = false;
        out.append(text, i, decoded->first);
        i += decoded->first;
    }
    return out;
}

}  // namespace

bool may_contain_name(const std::string& name, const std::string& query) {
    const auto folded_query = folded(query);
    if (!folded_query) return true;
    const auto folded_name = folded(name);
    return !folded_name || folded_name->find(*folded_query) != std::string::npos;
}

}  // namespace tavno::cdp::detail
