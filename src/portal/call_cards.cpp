/*
 * Picks the serials a card stands for from its upper-cased text.
 */
#include "portal/call_cards.hpp"

#include "jobs/serial_tokens.hpp"

namespace tavno::call_cards {

std::vector<std::string> serials_of(std::string_view kind, std::string_view upper_text) {
    std::vector<std::string> tokens = extract_serials_from_text(upper_text);
    const bool single_serial_kind = kind == "li" || kind == "article";
    // An li naming two different serials gives none; one serial written twice is a single token
    // and is kept.
    if (single_serial_kind && tokens.size() != 1) return {};
    return tokens;
}

}  // namespace tavno::call_cards
