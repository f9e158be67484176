/*
 * Scans text for runs of ASCII letters and digits and stores the long enough ones once,
 * upper-cased, in a set for the duplicate check and a vector for the order.
 */
#include "serial_tokens.hpp"

namespace tavno {

namespace {

constexpr size_t kMinSerialLength = 8;

char upper_serial_char(char c) {
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
    // The null character doubles as false, which is how the scan knows that a run ends here.
    return '\0';
}

}  // namespace

void SerialList::add_from_text(std::string_view text) {
    // Only the tokens are copied and upper-cased, never the whole text.
    std::string token;
    size_t run_start = 0;
    // Goes one step past the last character so that a run reaching the end is closed too:
    // "SN12345678" is measured at i = 10.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && upper_serial_char(text[i])) continue;
        if (i - run_start >= kMinSerialLength) {
            token.assign(text.substr(run_start, i - run_start));
            for (char& c : token) c = upper_serial_char(c);
            add_token(token);
        }
        run_start = i + 1;
    }
}

void SerialList::add_token(std::string_view token) {
    if (seen_.find(token) != seen_.end()) return;
    seen_.emplace(token);
    serials_.emplace_back(token);
}

std::vector<std::string> extract_serials_from_text(std::string_view text) {
    SerialList list;
    list.add_from_text(text);
    return list.serials();
}

std::string ascii_upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

}  // namespace tavno
