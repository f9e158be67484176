#include "config_record.hpp"

#include <nlohmann/json.hpp>

#include "value_rules.hpp"

namespace tavno {

std::string default_login_url() {
    return "https://" + std::string(PORTAL_HOST) + "/app/login.php?prev=%2Fapp%2F";
}

std::string default_call_list_url() {
    return "https://" + std::string(PORTAL_HOST) + "/app/call_list_my.php";
}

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

ConfigRecord build_config(const std::vector<ConfigField>& fields) {
    ConfigRecord config = ConfigRecord::object();
    for (const auto& [key, value] : fields) {
        if (const bool* flag = std::get_if<bool>(&value)) {
            config[key] = *flag;
            continue;
        }
        const std::string& text = std::get<std::string>(value);
        if (key == "slow_mo_ms" || key == "default_timeout_ms")
            config[key] =
                text.empty() ? (key == "slow_mo_ms" ? 0 : 15000) : parse_whole_number(text);
        else
            config[key] = text;
    }
    return config;
}

}  // namespace tavno
