#include "session_gate.hpp"

#include <array>
#include <cstdio>
#include <random>

namespace tavno::testing {

namespace {

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::string SessionGate::open_session() {
    std::random_device random;
    std::string token;
    for (int i = 0; i < 4; ++i) {
        std::array<char, 9> hex{};
        std::snprintf(hex.data(), hex.size(), "%08x", static_cast<unsigned>(random()));
        token += hex.data();
    }
    std::lock_guard lock(mutex_);
    tokens_.insert(token);
    return token;
}

bool SessionGate::admits(std::string_view cookie_header) const {
    std::lock_guard lock(mutex_);
    while (!cookie_header.empty()) {
        const auto end = cookie_header.find(';');
        const std::string_view pair = trimmed(cookie_header.substr(0, end));
        const auto equals = pair.find('=');
        if (equals != std::string_view::npos && pair.substr(0, equals) == cookie_name &&
            tokens_.contains(pair.substr(equals + 1)))
            return true;
        if (end == std::string_view::npos) break;
        cookie_header.remove_prefix(end + 1);
    }
    return false;
}

void SessionGate::end_all() {
    std::lock_guard lock(mutex_);
    tokens_.clear();
}

}  // namespace tavno::testing
