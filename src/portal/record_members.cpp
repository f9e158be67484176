/*
 * Reads members of JSON records that may be missing or oddly typed, giving null, a default setting
 * or the caller's fallback instead. A record that is not an object counts as lacking the member.
 */
#include "portal/record_members.hpp"

#include <nlohmann/json.hpp>

#include "jobs/config_record.hpp"
#include "jobs/value_rules.hpp"

namespace tavno {

const nlohmann::ordered_json& member_or_null(const nlohmann::ordered_json& record,
                                             const char* key) {
    // Static because a reference to it is returned; a found member is likewise a reference into
    // `record`, which must outlive its use.
    static const nlohmann::ordered_json absent;
    if (!record.is_object()) return absent;
    const auto it = record.find(key);
    return it == record.end() ? absent : *it;
}

std::string text_member_or_default(const nlohmann::ordered_json& config, const char* key) {
    if (config.is_object() && config.contains(key)) return value_text(config[key]);
    return value_text(DEFAULT_CONFIG()[key]);
}

int whole_number_or(const nlohmann::ordered_json& config, const char* key, int fallback) {
    if (!config.is_object() || !config.contains(key)) return fallback;
    const auto& value = config[key];
    // The conversion drops fractions, so 0.5 becomes 0 and gives the fallback too.
    if (value.is_number()) return value.get<int>() == 0 ? fallback : value.get<int>();
    const std::string text = trimmed(value_text(value));
    if (text.empty()) return fallback;
    const long long parsed = parse_whole_number(text);
    return parsed == 0 ? fallback : static_cast<int>(parsed);
}

}  // namespace tavno
