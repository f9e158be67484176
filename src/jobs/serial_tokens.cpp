#include "jobs/serial_tokens.hpp"

#include <unordered_set>

namespace tavno {

namespace {

constexpr size_t kMinTokenLength = 8;

bool is_token_char(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

}  // namespace

std::string ascii_upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

std::vector<std::string> serial_tokens(std::string_view text) {
    std::vector<std::string> tokens;
    std::unordered_set<std::string> seen;
    const std::string upper = ascii_upper(text);
    size_t i = 0;
    while (i < upper.size()) {
        if (!is_token_char(upper[i])) {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < upper.size() && is_token_char(upper[i])) ++i;
        if (i - start < kMinTokenLength) continue;
        std::string token = upper.substr(start, i - start);
        if (seen.insert(token).second) tokens.push_back(std::move(token));
    }
    return tokens;
}

}  // namespace tavno
