#include "portal/covering_layer.hpp"

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "browser/cdp.hpp"
#include "portal/layer_close_words.hpp"
#include "portal/probe.hpp"

namespace tavno {

namespace {

constexpr int kCloseClickMs = 2000;
// A layer may fade out once closed: it is given this long to go before the next way is tried.
constexpr auto kGoneWait = std::chrono::milliseconds(1500);
constexpr int kPollMs = 100;
// Layers stacked over one another (a notice over a banner) are closed in turn, up to this many; a
// page that keeps laying new ones is not one a run can use.
constexpr int kMostLayers = 3;
constexpr std::size_t kMostWords = 40;

// (target, closeWords) -> null when nothing covers the target's centre, else
// {layer, words, control: {xpath, says} | null}. The layer is the outermost element under the
// point that does not hold the target; one that holds it (a veil drawn by the target's own
// container) has no controls of its own, since every one inside it is the page's. Its words are
// its title, else its first line of text. The target is brought into view first, as a click would.
constexpr const char* kLayerScript = R"((target, closeWords) => {
  const fold = (s) => String(s ?? '').replace(/\s+/g, ' ').trim();
  const shown = (e) => {
    const box = e.getBoundingClientRect();
    const style = getComputedStyle(e);
    return box.width > 0 && box.height > 0 && style.visibility !== 'hidden';
  };
  if (!target.isConnected || !shown(target)) return null;
  const box = target.getBoundingClientRect();
  if (box.top < 0 || box.left < 0 || box.bottom > innerHeight || box.right > innerWidth)
    target.scrollIntoView({ block: 'center', inline: 'center', behavior: 'instant' });
  let point = null;
  for (const r of target.getClientRects()) {
    const x1 = Math.max(r.left, 0), y1 = Math.max(r.top, 0);
    const x2 = Math.min(r.right, innerWidth), y2 = Math.min(r.bottom, innerHeight);
    if (x2 > x1 && y2 > y1) { point = { x: (x1 + x2) / 2, y: (y1 + y2) / 2 }; break; }
  }
  if (!point) return null;
  let hit = document.elementFromPoint(point.x, point.y);
  while (hit && hit.shadowRoot) {
    const inner = hit.shadowRoot.elementFromPoint(point.x, point.y);
    if (!inner || inner === hit) break;
    hit = inner;
  }
  if (!hit) return null;
  for (let n = hit; n; n = n.parentNode || n.host) if (n === target) return null;
  let layer = hit;
  while (layer.parentElement && !layer.parentElement.contains(target)) layer = layer.parentElement;
  const xpathOf = (e) => {
    const steps = [];
    for (; e && e.nodeType === Node.ELEMENT_NODE; e = e.parentNode) {
      let i = 1;
      for (let s = e.previousElementSibling; s; s = s.previousElementSibling)
        if (s.nodeName === e.nodeName) i++;
      steps.unshift(e.nodeName.toLowerCase() + '[' + i + ']');
    }
    return '/' + steps.join('/');
  };
  const named = (e) => e.nodeName.toLowerCase() + (e.id ? '#' + e.id : '') +
      (typeof e.className === 'string' && fold(e.className) ? '.' + fold(e.className).split(' ').join('.') : '');
  if (layer.contains(target)) return { layer: xpathOf(layer), words: named(layer), control: null };
  const title = layer.querySelector('h1, h2, h3, h4, h5, h6, [class*="title" i]');
  const firstLine = (layer.innerText || '').split('\n').map(fold).find((line) => line) || '';
  const words = fold(layer.getAttribute('aria-label')) || (title && fold(title.innerText)) ||
      firstLine || named(layer);
  const wanted = closeWords.map((w) => fold(w).toLowerCase());
  let control = null, rank = wanted.length;
  const controls = layer.querySelectorAll(
      'button, a, input[type="button"], input[type="submit"], [role="button"], [onclick]');
  for (const el of controls) {
    if (!shown(el)) continue;
    for (const said of [el.innerText, el.value, el.getAttribute('aria-label'), el.getAttribute('title')]) {
      const at = wanted.indexOf(fold(said).toLowerCase());
      if (at >= 0 && at < rank) { rank = at; control = { xpath: xpathOf(el), says: fold(said) }; }
    }
  }
  return { layer: xpathOf(layer), words, control };
})";

struct Layer {
    // Where it is in the document, to tell it from the next one.
    std::string place;
    // Its title or first line, as the log and the row's result name it.
    std::string words;
    // The control that closes it, as a locator can find it, and what it says; empty: none.
    std::string control_xpath;
    std::string control_says;

    bool same_as(const Layer& other) const { return place == other.place && words == other.words; }
};

std::string cut_to_most_words(const std::string& words) {
    // Cut on a character's first byte, so that a Korean character is never split.
    std::size_t end = 0;
    std::size_t characters = 0;
    for (; end < words.size(); ++end) {
        if ((static_cast<unsigned char>(words[end]) & 0xC0) == 0x80) continue;
        if (characters++ == kMostWords) return words.substr(0, end) + "…";
    }
    return words;
}

std::optional<Layer> layer_over(const cdp::Locator& target) {
    nlohmann::ordered_json close_words = nlohmann::ordered_json::array();
    for (const std::string_view word : layer_close_words()) close_words.push_back(word);
    nlohmann::ordered_json seen;
    // A target that is not there now, or a page that cannot be asked, shows no layer over it.
    probe::best_effort([&] { seen = target.evaluate(kLayerScript, close_words); });
    if (!seen.is_object()) return std::nullopt;
    Layer layer{seen.value("layer", ""), cut_to_most_words(seen.value("words", "")), {}, {}};
    if (const auto control = seen.find("control"); control != seen.end() && control->is_object()) {
        layer.control_xpath = control->value("xpath", "");
        layer.control_says = control->value("says", "");
    }
    return layer;
}

// What covers the target once `closed` had its chance to go: none, the next layer, or `closed`
// itself when it stayed.
std::optional<Layer> after_closing(const StepContext& ctx, const cdp::Locator& target,
                                   const Layer& closed) {
    const auto until = std::chrono::steady_clock::now() + kGoneWait;
    for (;;) {
        std::optional<Layer> now = layer_over(target);
        if (!now || !now->same_as(closed) || std::chrono::steady_clock::now() >= until) return now;
        probe::best_effort([&] { ctx.page.wait_for_timeout(kPollMs); });
    }
}

// Closes `layer` one way; what covers the target after: nothing, the next layer, or `layer` still.
std::optional<Layer> closed_by(const StepContext& ctx, const cdp::Locator& target,
                               const Layer& layer, const std::function<void()>& close) {
    if (probe::failure_of(close)) return layer;
    return after_closing(ctx, target, layer);
}

}  // namespace

void close_layer_over(const StepContext& ctx, const cdp::Locator& target) {
    std::optional<Layer> layer = layer_over(target);
    for (int closed = 0; layer && closed < kMostLayers; ++closed) {
        std::string way = layer->control_says;
        std::optional<Layer> next = layer;
        if (!layer->control_xpath.empty())
            next = closed_by(ctx, target, *layer, [&] {
                ctx.page.locator("xpath=" + layer->control_xpath).click(kCloseClickMs);
            });
        if (next && next->same_as(*layer)) {
            way = "Escape";
            next = closed_by(ctx, target, *layer, [&] { ctx.page.keyboard_press("Escape"); });
        }
        if (next && next->same_as(*layer)) break;
        ctx.log(ctx.log_prefix + "화면을 가린 창 닫음: " + layer->words + " (" + way + ")");
        layer = std::move(next);
    }
    if (layer) throw LayerNotClosed("화면을 가린 창을 닫지 못함 (" + layer->words + ")");
}

}  // namespace tavno
