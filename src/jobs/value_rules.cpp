#include "value_rules.hpp"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace tavno {

namespace {

bool is_empty_value(const nlohmann::ordered_json& v) {
    switch (v.type()) {
        case nlohmann::ordered_json::value_t::null:
        case nlohmann::ordered_json::value_t::discarded:
            return true;
        case nlohmann::ordered_json::value_t::boolean:
            return !v.get<bool>();
        case nlohmann::ordered_json::value_t::number_integer:
            return v.get<long long>() == 0;
        case nlohmann::ordered_json::value_t::number_unsigned:
            return v.get<unsigned long long>() == 0;
        case nlohmann::ordered_json::value_t::number_float:
            return v.get<double>() == 0.0;
        case nlohmann::ordered_json::value_t::string:
            return v.get_ref<const std::string&>().empty();
        case nlohmann::ordered_json::value_t::array:
        case nlohmann::ordered_json::value_t::object:
            return v.empty();
        case nlohmann::ordered_json::value_t::binary:
            return v.get_binary().empty();
    }
    return false;
}

// Unicode white space as UTF-8 sequences, so trimming also drops the ideographic space that
// Korean input methods produce.
constexpr std::string_view kWideSpaces[] = {
    "\xC2\xA0",      // no-break space
    "\xC2\x85",      // next line
    "\xE1\x9A\x80",  // ogham space mark
    "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84",
    "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89",
    "\xE2\x80\x8A",                  // en quad .. hair space
    "\xE2\x80\xA8", "\xE2\x80\xA9",  // line and paragraph separators
    "\xE2\x80\xAF", "\xE2\x81\x9F",  // narrow no-break and medium mathematical space
    "\xE3\x80\x80",                  // ideographic space
};

bool is_ascii_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' ||
           (c >= '\x1C' && c <= '\x1F');
}

// Every wide space above begins with one of these bytes; Hangul never does, so most text is
// passed over without comparing it against the whole list.
bool may_begin_wide_space(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte == 0xC2 || byte == 0xE1 || byte == 0xE2 || byte == 0xE3;
}

size_t space_prefix(std::string_view s) {
    if (s.empty()) return 0;
    if (is_ascii_space(s.front())) return 1;
    if (!may_begin_wide_space(s.front())) return 0;
    for (auto w : kWideSpaces)
        if (s.starts_with(w)) return w.size();
    return 0;
}

size_t space_suffix(std::string_view s) {
    if (s.empty()) return 0;
    if (is_ascii_space(s.back())) return 1;
    // The first byte of the last character, if it is one of two or three bytes.
    const size_t n = s.size();
    const bool two = n >= 2 && may_begin_wide_space(s[n - 2]);
    const bool three = n >= 3 && may_begin_wide_space(s[n - 3]);
    if (!two && !three) return 0;
    for (auto w : kWideSpaces)
        if (s.ends_with(w)) return w.size();
    return 0;
}

}  // namespace

std::string value_text(const nlohmann::ordered_json& value) {
    if (is_empty_value(value)) return {};
    if (value.is_string()) return value.get<std::string>();
    // dump() gives digits for integers and the shortest round-trip form, with ".0", for floats.
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string trimmed(std::string_view text) {
    while (size_t n = space_prefix(text)) text.remove_prefix(n);
    while (size_t n = space_suffix(text)) text.remove_suffix(n);
    return std::string(text);
}

size_t white_space_prefix_size(std::string_view text) { return space_prefix(text); }

bool is_blank(const nlohmann::ordered_json& value) { return trimmed(value_text(value)).empty(); }

bool value_flag(const nlohmann::ordered_json& value) { return !is_empty_value(value); }

long long parse_whole_number(std::string_view text) {
    const std::string body = trimmed(text);
    std::string_view digits = body;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    const bool all_digits =
        !digits.empty() &&
        std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!all_digits) throw std::runtime_error("정수가 아닌 값입니다: '" + std::string(text) + "'");
    long long magnitude = 0;
    auto [_, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (error == std::errc::result_out_of_range)
        throw std::runtime_error("숫자가 너무 큽니다: '" + std::string(text) + "'");
    return negative ? -magnitude : magnitude;
}

}  // namespace tavno
