#pragma once
// The words the technician taught as the portal's own for a stored save or a done completion,
// beside the ones the program knows. They travel in the settings record under one member, so the
// settings file keeps them and every run reads them.

#include <string>
#include <string_view>
#include <vector>

#include "jobs/config_record.hpp"
#include "jobs/row_result.hpp"

namespace tavno {

struct SuccessWords {
    std::vector<std::string> save;
    std::vector<std::string> completion;

    const std::vector<std::string>& of(AnsweredPress press) const {
        return press == AnsweredPress::save ? save : completion;
    }
    std::vector<std::string>& of(AnsweredPress press) {
        return press == AnsweredPress::save ? save : completion;
    }
    bool operator==(const SuccessWords&) const = default;
};

// The settings record's member that holds them: {"save": [...], "completion": [...]}.
inline constexpr std::string_view kSuccessWordsKey = "success_words";

// The taught words a record holds; a missing member, or one of another shape, holds none.
// Blank words and words held twice are left out.
SuccessWords success_words_of(const ConfigRecord& config);
// Writes them into the record's member, replacing what it held.
void set_success_words(ConfigRecord& config, const SuccessWords& words);

}  // namespace tavno
