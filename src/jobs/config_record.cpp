/*
 * Turns the window's settings fields into an ordered JSON record and supplies the defaults.
 * build_config walks the fields once, copying flags and plain texts as they are and sending the
 * two millisecond settings through a strict reader. That reader throws on a bad value, so the
 * caller gets either a complete record or none.
 */
#include "config_record.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "value_rules.hpp"

namespace tavno {

std::string default_login_url() {
    return "https://" + std::string(kPortalHost) + "/app/login.php?prev=%2Fapp%2F";
}

std::string default_call_list_url() {
    return "https://" + std::string(kPortalHost) + "/app/call_list_my.php";
}

// Built at the first call and shared from then on. A list of pairs that each begin with a text
// becomes a JSON object.
const ConfigRecord& DEFAULT_CONFIG() {
    static const ConfigRecord defaults = {
        {"login_url", default_login_url()},
        {"call_list_url", default_call_list_url()},
        {"login_id", ""},
        {"login_password", ""},
        {"headless", false},
        {"slow_mo_ms", 0},
        {"default_timeout_ms", 15000},
        {"dry_run", true},
    };
    return defaults;
}

bool is_millisecond_setting(std::string_view key) {
    return key == "slow_mo_ms" || key == "default_timeout_ms";
}

std::string value_excerpt(std::string_view text) {
    // Cuts at 40 bytes, then steps back to the start of a UTF-8 character. Fourteen Hangul
    // syllables take 42 bytes, and byte 40 lies inside the last, so 39 bytes remain, followed by
    // the ellipsis.
    size_t shown_bytes = std::min<size_t>(text.size(), 40);
    while (shown_bytes < text.size() &&
           (static_cast<unsigned char>(text[shown_bytes]) & 0xC0) == 0x80)
        --shown_bytes;
    return std::string(text.substr(0, shown_bytes)) + (shown_bytes < text.size() ? "…" : "");
}

long long millisecond_setting(std::string_view key, std::string_view text) {
    // These numbers repeat those in DEFAULT_CONFIG, so change both together.
    if (text.empty()) return key == "slow_mo_ms" ? 0 : 15000;
    const std::string subject = "\"" + std::string(key) + "\" 값 '" + value_excerpt(text) + "'";
    const std::string out_of_range =
        subject + "은(는) 0부터 3,600,000(밀리초, 1시간) 사이가 아닙니다.";
    long long value = 0;
    try {
        value = parse_whole_number(text);
    } catch (const std::runtime_error&) {
        // Digits too many for a long long are a whole number all the same, only too large.
        const std::string body = trimmed(text);
        // A view into body, which must outlive it. A lone sign leaves no digits and counts as no
        // whole number.
        std::string_view digits = body;
        if (!digits.empty() && (digits.front() == '+' || digits.front() == '-'))
            digits.remove_prefix(1);
        const bool whole =
            !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
        throw std::runtime_error(whole ? out_of_range : subject + "은(는) 정수가 아닙니다.");
    }
    // Both ends are allowed: 3,600,000 passes and 3,600,001 is refused.
    if (value < 0 || value > kMaxMilliseconds) throw std::runtime_error(out_of_range);
    return value;
}

ConfigRecord build_config(const std::vector<ConfigField>& fields) {
    ConfigRecord config = ConfigRecord::object();
    // A key that occurs twice keeps its first place and takes the later value.
    for (const auto& [key, value] : fields) {
        if (const bool* flag = std::get_if<bool>(&value)) {
            config[key] = *flag;
            continue;
        }
        const std::string& text = std::get<std::string>(value);
        if (is_millisecond_setting(key))
            config[key] = millisecond_setting(key, text);
        else
            config[key] = text;
    }
    return config;
}

}  // namespace tavno
