#include "serial_tokens.hpp"

namespace tavno {

namespace {

constexpr size_t kMinSerialLength = 8;

char upper_serial_char(char c) {
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
    return '\0';
}

}  // namespace

void SerialList::add_from_text(std::string_view text) {
    std::string run;
    for (char c : text) {
        if (char upper = upper_serial_char(c)) {
            run.push_back(upper);
            continue;
        }
        add_token(run);
        run.clear();
    }
    add_token(run);
}

void SerialList::add_token(std::string_view token) {
    if (token.size() < kMinSerialLength) return;
    auto [_, inserted] = seen_.emplace(token);
    if (inserted) serials_.emplace_back(token);
}

std::vector<std::string> _extract_serials_from_text(std::string_view text) {
    SerialList list;
    list.add_from_text(text);
    return list.serials();
}

}  // namespace tavno
