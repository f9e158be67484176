/*
 * Turns the call list page into a set of serials with one script run in the page. The list is
 * first opened, loaded to its end and checked to be showing; the kind and text of each card the
 * script returns then go through the serial parser. Whatever cuts this short leaves as an
 * exception, so an empty set means that no open call was read, not that the reading failed.
 */
#include "portal/open_calls.hpp"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "browser/cdp.hpp"
#include "jobs/serial_tokens.hpp"
#include "portal/call_cards.hpp"
#include "portal/call_finder.hpp"
#include "portal/call_list_page.hpp"
#include "portal/record_members.hpp"

namespace tavno {

namespace {

// Every shown card that offers "Start Work" in itself, its parent or its grandparent (where the
// search would press it), with its kind and rendered text. Names are matched as the driver's role
// query matches them: white space folded, case ignored, contained.
constexpr const char* kOpenCardsScript = R"(() => {
  const fold = (text) => (text || '').replace(/\s+/g, ' ').trim().toLowerCase();
  const controls = 'a[href], button, [role="link"], [role="button"]';
  const offersStartWork = (scope) => !!scope && [...scope.querySelectorAll(controls)].some(
      (el) => fold(el.getAttribute('aria-label') || el.innerText).includes('start work'));
  const shown = (el) => {
    const box = el.getBoundingClientRect();
    return box.width > 0 && box.height > 0 && getComputedStyle(el).visibility !== 'hidden';
  };
  const cards = [];
  for (const kind of ['dl', 'tr', 'li', 'article']) {
    for (const card of document.querySelectorAll(kind)) {
      const parent = card.parentElement;
      const grandparent = parent && parent.parentElement;
      if (shown(card) &&
          (offersStartWork(card) || offersStartWork(parent) || offersStartWork(grandparent)))
        cards.push({kind, text: card.innerText});
    }
  }
  return cards;
})";

}  // namespace

std::set<std::string> open_serials_on_list(const StepContext& ctx, const ConfigRecord& config,
                                           const std::function<bool()>& stop_requested) {
    go_to_call_list(ctx, text_member_or_default(config, "call_list_url"));
    // A stop leaves as its own exception type, so the caller can tell it from a list that failed
    // to load.
    const auto next_page = [&] {
        if (stop_requested()) throw ListReadingStopped();
    };
    if (!load_whole_list(ctx, next_page)) throw std::runtime_error("목록 끝까지 불러오지 못함");
    if (!call_list_shown(ctx)) throw std::runtime_error("목록이 보이지 않음");

    // A set, because nested cards, such as an li inside an article, are returned once for each
    // kind and repeat their serials.
    std::set<std::string> open;
    const nlohmann::ordered_json cards = ctx.page.evaluate(kOpenCardsScript);
    if (!cards.is_array()) throw std::runtime_error("목록 카드를 읽지 못함");
    for (const auto& card : cards) {
        const std::string kind = card.value("kind", "");
        const std::string text = card.value("text", "");
        // Upper-cased before parsing, so a lookup must upper-case its serial too, as the pre-check
        // does.
        for (std::string& serial : call_cards::serials_of(kind, ascii_upper(text)))
            open.insert(std::move(serial));
    }
    return open;
}

}  // namespace tavno
