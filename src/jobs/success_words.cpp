/*
 * Reads and writes the taught words as one object member of the settings record, with a list for
 * each kind of press; reading tolerates a wrong shape, and writing stores the lists as given.
 */
#include "jobs/success_words.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "jobs/value_rules.hpp"

namespace tavno {

namespace {

constexpr const char* kSaveKey = "save";
constexpr const char* kCompletionKey = "completion";

std::vector<std::string> words_at(const nlohmann::ordered_json& member, const char* key) {
    std::vector<std::string> words;
    const auto list = member.find(key);
    if (list == member.end() || !list->is_array()) return words;
    for (const auto& word : *list) {
        if (!word.is_string()) continue;
        // Trimmed before the comparison, so " ok " and "ok" count as one word and the first keeps
        // its place.
        std::string said = trimmed(word.get<std::string>());
        if (!said.empty() && std::find(words.begin(), words.end(), said) == words.end())
            words.push_back(std::move(said));
    }
    return words;
}

}  // namespace

SuccessWords success_words_of(const ConfigRecord& config) {
    if (!config.is_object()) return {};
    const auto member = config.find(kSuccessWordsKey);
    if (member == config.end() || !member->is_object()) return {};
    return {words_at(*member, kSaveKey), words_at(*member, kCompletionKey)};
}

void set_success_words(ConfigRecord& config, const SuccessWords& words) {
    // The braces become a JSON object, not an array, because each inner pair begins with a string.
    config[std::string(kSuccessWordsKey)] = {{kSaveKey, words.save},
                                             {kCompletionKey, words.completion}};
}

}  // namespace tavno
