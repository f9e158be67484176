#pragma once
// Serial numbers as they are found in loose text: maximal runs of eight or more A-Z and 0-9
// after upper-casing. Shared by the text-file import and the search among the portal's calls.

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tavno {

// Distinct serial tokens in order of first occurrence, gathered over any number of texts.
class SerialList {
  public:
    // Only ASCII letters are upper-cased; every other character, non-ASCII letters whose
    // capitals happen to be ASCII included, ends a run.
    void add_from_text(std::string_view text);

    const std::vector<std::string>& serials() const { return serials_; }

  private:
    void add_token(std::string_view token);

    // Lets a token be looked up as a view of the text, without a copy per occurrence.
    struct TokenHash {
        using is_transparent = void;
        size_t operator()(std::string_view token) const {
            return std::hash<std::string_view>{}(token);
        }
    };

    std::vector<std::string> serials_;
    std::unordered_set<std::string, TokenHash, std::equal_to<>> seen_;
};

// Only ASCII letters change: serials are ASCII, and the text around them stays as it is.
std::string ascii_upper(std::string_view text);

// The serial tokens of one text, distinct, in order of first occurrence.
std::vector<std::string> extract_serials_from_text(std::string_view text);

}  // namespace tavno
