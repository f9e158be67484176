/*
 * Tests the default configuration and how build_config turns form fields into a configuration
 * record. Both are ordered JSON objects, so member order is checked along with the values. The two
 * millisecond settings arrive as text and must come out as whole numbers within a fixed range, or
 * build_config throws a runtime_error.
 */
#include "jobs/config_record.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using nlohmann::ordered_json;
using namespace tavno;

namespace {

// The order deliberately differs from that of DEFAULT_CONFIG: login_id comes first here and
// dry_run last, which the last checks below rely on.
std::vector<ConfigField> fields(const std::string& slow_mo, const std::string& timeout) {
    return {{"login_id", "kim"},     {"login_password", "pw"}, {"login_url", "u1"},
            {"call_list_url", "u2"}, {"slow_mo_ms", slow_mo},  {"default_timeout_ms", timeout},
            {"headless", false},     {"dry_run", true}};
}

}  // namespace

TEST(ConfigRecord, DefaultsShareOneHostAndKeepTheirOrder) {
    const auto& config = DEFAULT_CONFIG();
    std::vector<std::string> keys;
    for (const auto& [key, value] : config.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"login_url", "call_list_url", "login_id",
                                              "login_password", "headless", "slow_mo_ms",
                                              "default_timeout_ms", "dry_run"}));
    EXPECT_EQ(config["login_url"],
              "https://" + std::string(kPortalHost) + "/app/login.php?prev=%2Fapp%2F");
    EXPECT_EQ(config["call_list_url"],
              "https://" + std::string(kPortalHost) + "/app/call_list_my.php");
    EXPECT_EQ(SESSION_STATE_FILE, "tavno_cdp_storage_state.json");
}

TEST(ConfigRecord, MillisecondSettingsAreWholeNumbers) {
    // Empty text selects the default, 0 or 15000. Text made only of spaces is not empty and is
    // refused below, while spaces around a number are ignored.
    const ConfigRecord defaults = build_config(fields("", ""));
    EXPECT_EQ(defaults["slow_mo_ms"], 0);
    EXPECT_EQ(defaults["default_timeout_ms"], 15000);
    // A typed 0 is a value of its own and must not be replaced by the default 15000.
    EXPECT_EQ(build_config(fields(" 250 ", "0"))["default_timeout_ms"], 0);
    EXPECT_EQ(build_config(fields(" 250 ", "0"))["slow_mo_ms"], 250);
    // The upper bound itself, one hour, is still allowed; 3600001 is the first value refused.
    EXPECT_EQ(build_config(fields("", "3600000"))["default_timeout_ms"], 3600000);
    EXPECT_THROW(build_config(fields("  ", "")), std::runtime_error);
    EXPECT_THROW(build_config(fields("", "1.5")), std::runtime_error);
    // Past an hour, or past what an int holds (4294967297 ms would wrap to 1 ms), or negative.
    for (const char* out_of_range : {"3600001", "4294967297", "9223372036854775808", "-1"}) {
        try {
            build_config(fields("", out_of_range));
            ADD_FAILURE() << out_of_range;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), std::string("\"default_timeout_ms\" 값 '") +
                                                 out_of_range +
                                                 "'은(는) 0부터 3,600,000(밀리초, 1시간) 사이가 "
                                                 "아닙니다.");
        }
    }

    std::vector<std::string> keys;
    for (const auto& [key, value] : defaults.items()) keys.push_back(key);
    // The record follows the order of the given fields, not that of the defaults.
    EXPECT_EQ(keys.front(), "login_id");
    EXPECT_EQ(keys.back(), "dry_run");
}
