#pragma once
// Turning the page files in the site folder into what is sent: placeholders filled with
// escaped values, so no set-up text can break out into markup or script.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace tavno::testing {

std::string read_site_file(const std::filesystem::path& path);

// Replaces every "{{name}}" by its value as given; an unknown name throws, so a page and
// its server code cannot drift apart unnoticed.
std::string fill_placeholders(std::string_view page,
                              const std::map<std::string, std::string>& values);

std::string html_escaped(std::string_view text);

// The page with every name="from" attribute reading name="to", as a portal has it once it has
// renamed a field; both are taken as text.
std::string with_name_changed(std::string_view page, std::string_view from, std::string_view to);

// Text that is not UTF-8 comes out with replacement characters instead of failing the request.
std::string json_text(const nlohmann::json& value);

// JSON that may stand inside <script type="application/json"> without ending it early.
std::string script_json(const nlohmann::json& value);

}  // namespace tavno::testing
