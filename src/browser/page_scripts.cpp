/*
 * Builds the text of one JavaScript function that finds a locator's elements inside the page and
 * checks or prepares the one found for an operation. The scope is `this`, or the role elements
 * whose names match; the steps narrow it to `set`, and `op` decides what comes back. The pieces
 * are joined into one body and share its names, so their order matters. Operations need exactly
 * one element. A returned `reason` describes a state that may pass, while a throw marks a misfit
 * such as the wrong kind of element. For a click just the point is returned, leaving the mouse
 * events to the caller.
 */
#include "browser/page_scripts.hpp"

#include <string>

namespace tavno::cdp::detail::scripts {

namespace {

// Helpers that the later pieces rely on. fold turns "  Start\n Work " into "Start Work" and null
// into an empty string. sortUnique gives document order without duplicates, which nth needs: "li,
// .a" finds an <li class="a"> twice. isVisible treats display: contents apart, because such an
// element has no box of its own: it counts as visible when a child element is, so one holding bare
// text does not. The visibility style is tested separately because checkVisibility() without
// options ignores it. A box of zero width or height is not visible.
const char* const kHelpers = R"JS(
  const fold = (s) => String(s ?? '').replace(/\s+/g, ' ').trim();
  const sortUnique = (els) => {
    const u = Array.from(new Set(els));
    u.sort((a, b) => a === b ? 0 : (a.compareDocumentPosition(b) & Node.DOCUMENT_POSITION_FOLLOWING ? -1 : 1));
    return u;
  };
  const isVisible = (el) => {
    if (!el.isConnected) return false;
    const style = getComputedStyle(el);
    if (style.display === 'contents') {
      for (let c = el.firstElementChild; c; c = c.nextElementSibling) if (isVisible(c)) return true;
      return false;
    }
    if (typeof el.checkVisibility === 'function' && !el.checkVisibility()) return false;
    if (style.visibility !== 'visible') return false;
    const r = el.getBoundingClientRect();
    return r.width > 0 && r.height > 0;
  };
)JS";

// Runs the steps in order, each on the set the last one left. parseCss strips the custom clauses:
// li:visible:has-text("Foo") becomes css "li" with a visibility test and one text, and "ul >
// :visible" becomes "ul > *", since querySelectorAll needs a complete selector. Inside quotes,
// brackets or parentheses the clauses stay plain CSS. A combinator after a clause throws, as the
// filters apply to the elements finally matched. textCache lasts for one call, so text the page
// changes later is read afresh. For nth, -1 picks the last element, and an index out of range
// empties the set.
const char* const kResolver = R"JS(
  const skip = new Set(['SCRIPT', 'STYLE', 'NOSCRIPT', 'TEMPLATE']);
  const textCache = new Map();
  const elementText = (el) => {
    let t = textCache.get(el);
    if (t === undefined) {
      t = '';
      for (let n = el.firstChild; n; n = n.nextSibling) {
        if (n.nodeType === Node.TEXT_NODE) t += n.nodeValue;
        else if (n.nodeType === Node.ELEMENT_NODE && !skip.has(n.nodeName)) t += elementText(n);
      }
      if (el.shadowRoot) for (const c of el.shadowRoot.children) t += elementText(c);
      textCache.set(el, t);
    }
    return t;
  };
  // Splits a selector list into plain CSS plus our own :visible and :has-text("…") clauses,
  // which must sit in the last compound selector of each alternative.
  const parseCss = (sel) => {
    const alts = [];
    let cur = { css: '', visible: false, texts: [], custom: false };
    let paren = 0, bracket = 0, i = 0;
    const bad = () => { throw new Error(`Unsupported selector "${sel}": :visible and :has-text() must be in the last part of the selector`); };
    while (i < sel.length) {
      const c = sel[i];
      if (c === '"' || c === "'") {
        let j = i + 1;
        while (j < sel.length && sel[j] !== c) j += sel[j] === '\\' ? 2 : 1;
        cur.css += sel.slice(i, j + 1);
        i = j + 1;
        continue;
      }
      if (paren === 0 && bracket === 0) {
        if (c === ',') { alts.push(cur); cur = { css: '', visible: false, texts: [], custom: false }; i++; continue; }
        if (sel.startsWith(':visible', i) && !/[\w-]/.test(sel[i + 8] || '')) { cur.visible = cur.custom = true; i += 8; continue; }
        if (sel.startsWith(':has-text(', i)) {
          i += 10;
          while (/\s/.test(sel[i] || '')) i++;
          let text = '';
          const q = sel[i];
          if (q === '"' || q === "'") {
            i++;
            while (i < sel.length && sel[i] !== q) {
              if (sel[i] === '\\' && i + 1 < sel.length) i++;
              text += sel[i++];
            }
            i++;
            while (/\s/.test(sel[i] || '')) i++;
            if (sel[i] !== ')') throw new Error(`Malformed :has-text() in selector "${sel}"`);
            i++;
          } else {
            const end = sel.indexOf(')', i);
            if (end < 0) throw new Error(`Malformed :has-text() in selector "${sel}"`);
            text = sel.slice(i, end).trim();
            i = end + 1;
          }
          cur.texts.push(text);
          cur.custom = true;
          continue;
        }
        if (cur.custom && /[\s>+~]/.test(c)) {
          let j = i;
          while (j < sel.length && /[\s>+~]/.test(sel[j])) j++;
          if (j < sel.length && sel[j] !== ',') bad();
        }
      }
      if (c === '(') paren++; else if (c === ')') paren--;
      else if (c === '[') bracket++; else if (c === ']') bracket--;
      cur.css += c;
      i++;
    }
    alts.push(cur);
    for (const a of alts) {
      if (a.css.trim() === '' || /[\s>+~]$/.test(a.css)) a.css += '*';
      a.css = a.css.trim();
    }
    return alts;
  };
  const queryCss = (scopes, sel) => {
    const alts = parseCss(sel);
    const out = [];
    for (const scope of scopes) {
      for (const a of alts) {
        let els = Array.from(scope.querySelectorAll(a.css));
        if (a.visible) els = els.filter(isVisible);
        for (const t of a.texts) {
          const q = fold(t).toLowerCase();
          els = els.filter((el) => fold(elementText(el)).toLowerCase().includes(q));
        }
        out.push(...els);
      }
    }
    return out;
  };
  const queryXpath = (scopes, expr) => {
    const out = [];
    for (const scope of scopes) {
      const doc = scope.ownerDocument || scope;
      const r = doc.evaluate(expr, scope, null, XPathResult.ORDERED_NODE_SNAPSHOT_TYPE, null);
      for (let i = 0; i < r.snapshotLength; i++) {
        const n = r.snapshotItem(i);
        if (n.nodeType === Node.ELEMENT_NODE) out.push(n);
      }
    }
    return out;
  };
  const resolveSteps = (scope, steps) => {
  let set = Array.isArray(scope) ? scope : [scope];
  for (let i = 0; i < steps.length; i++) {
    const st = steps[i];
    if (st.k === 'sel') {
      const s = st.s.trim();
      if (s.startsWith('xpath=')) set = sortUnique(queryXpath(set, s.slice(6)));
      else if (s.startsWith('//') || s.startsWith('..')) set = sortUnique(queryXpath(set, s));
      else set = sortUnique(queryCss(set, s));
    } else if (st.k === 'filter') {
      const re = new RegExp(st.re);
      // An nth from the start that follows needs no match beyond the one it picks, and reading
      // the rendered text of every element of a long list is what such a step costs.
      const next = steps[i + 1];
      const wanted = next && next.k === 'nth' && next.n >= 0 ? next.n + 1 : Infinity;
      const kept = [];
      for (const el of set) {
        if (kept.length >= wanted) break;
        if (re.test(typeof el.innerText === 'string' ? el.innerText : (el.textContent || ''))) kept.push(el);
      }
      set = kept;
    } else if (st.k === 'nth') {
      const el = st.n < 0 ? set[set.length + st.n] : set[st.n];
      set = el ? [el] : [];
    }
  }
  return set;
  };
)JS";

// The operations on the one element a locator found; `set` holds what it found.
const char* const kOperations = R"JS(
  if (set.length !== 1) return { count: set.length };
  const el = set[0];
  const done = (o) => Object.assign({ count: 1 }, o);
  if (!el.isConnected) return done({ reason: 'element is not attached to the DOM' });
  const describe = (e) => {
    if (!e) return 'nothing';
    let d = '<' + e.nodeName.toLowerCase();
    if (e.id) d += ' id="' + e.id + '"';
    if (e.className && typeof e.className === 'string') d += ' class="' + e.className + '"';
    return d + '>';
  };
  const isEnabled = (e) => {
    if (['BUTTON', 'INPUT', 'SELECT', 'TEXTAREA', 'OPTION', 'OPTGROUP'].includes(e.nodeName) && e.matches(':disabled')) return false;
    return !e.closest('[aria-disabled="true"]');
  };
  const nextFrame = () => new Promise((resolve) => {
    let fired = false;
    const go = () => { if (!fired) { fired = true; resolve(); } };
    requestAnimationFrame(go);
    setTimeout(go, 50);
  });
  const isStable = async (e) => {
    const a = e.getBoundingClientRect();
    await nextFrame();
    const b = e.getBoundingClientRect();
    return a.x === b.x && a.y === b.y && a.width === b.width && a.height === b.height;
  };
  const inViewport = (e) => {
    const r = e.getBoundingClientRect();
    return r.top >= 0 && r.left >= 0 && r.bottom <= innerHeight && r.right <= innerWidth;
  };
  const scrollIfNeeded = (e) => {
    if (!inViewport(e)) e.scrollIntoView({ block: 'center', inline: 'center', behavior: 'instant' });
  };
  const clickPoint = (e) => {
    for (const r of e.getClientRects()) {
      if (r.width <= 0 || r.height <= 0) continue;
      const x1 = Math.max(r.left, 0), y1 = Math.max(r.top, 0);
      const x2 = Math.min(r.right, innerWidth), y2 = Math.min(r.bottom, innerHeight);
      if (x2 > x1 && y2 > y1) return { x: (x1 + x2) / 2, y: (y1 + y2) / 2 };
    }
    return null;
  };
  const hitsElement = (x, y) => {
    let hit = document.elementFromPoint(x, y);
    while (hit && hit.shadowRoot) {
      const inner = hit.shadowRoot.elementFromPoint(x, y);
      if (!inner || inner === hit) break;
      hit = inner;
    }
    for (let n = hit; n; n = n.parentNode || n.host) if (n === el) return { ok: true };
    return { ok: false, hit };
  };
  switch (op) {
    case 'visible':
      return done({ ok: true, visible: isVisible(el) });
    case 'text':
      return done({ ok: true, text: typeof el.innerText === 'string' ? el.innerText : (el.textContent || '') });
    case 'element':
      return el;
    case 'click': {
      if (!isVisible(el)) return done({ reason: 'element is not visible', hidden: true });
      if (!isEnabled(el)) return done({ reason: 'element is not enabled' });
      if (!(await isStable(el))) return done({ reason: 'element is not stable' });
      scrollIfNeeded(el);
      const p = clickPoint(el);
      if (!p) return done({ reason: 'element is outside of the viewport' });
      const h = hitsElement(p.x, p.y);
      if (!h.ok) return done({ reason: describe(h.hit) + ' intercepts pointer events', covered: true });
      return done({ ok: true, x: p.x, y: p.y });
    }
    case 'scroll': {
      if (!isVisible(el)) return done({ reason: 'element is not visible' });
      if (!(await isStable(el))) return done({ reason: 'element is not stable' });
      scrollIfNeeded(el);
      return done({ ok: true });
    }
    case 'fill': {
      const typeable = ['', 'text', 'password', 'search', 'email', 'tel', 'url', 'number'];
      const direct = ['date', 'time', 'datetime-local', 'month', 'week', 'color', 'range'];
      const isInput = el.nodeName === 'INPUT', isArea = el.nodeName === 'TEXTAREA';
      if (isInput) {
        const type = (el.getAttribute('type') || '').toLowerCase();
        if (!typeable.includes(type) && !direct.includes(type)) throw new Error(`Input of type "${type}" cannot be filled`);
      } else if (!isArea && !el.isContentEditable) {
        throw new Error('Element is not an <input>, <textarea> or [contenteditable] element');
      }
      if (!isVisible(el)) return done({ reason: 'element is not visible' });
      if (!isEnabled(el)) return done({ reason: 'element is not enabled' });
      if ((isInput || isArea) && el.readOnly) return done({ reason: 'element is not editable' });
      if (isInput && direct.includes(el.type)) {
        const value = String(arg).trim();
        el.focus();
        el.value = value;
        if (el.value !== value) throw new Error(`Malformed value "${value}" for input of type "${el.type}"`);
        el.dispatchEvent(new Event('input', { bubbles: true, composed: true }));
        el.dispatchEvent(new Event('change', { bubbles: true }));
        return done({ ok: true, typed: false });
      }
      el.focus();
      if (isInput || isArea) {
        el.select();
      } else {
        const range = document.createRange();
        range.selectNodeContents(el);
        const s = getSelection();
        s.removeAllRanges();
        s.addRange(range);
      }
      return done({ ok: true, typed: true });
    }
    case 'select': {
      if (el.nodeName !== 'SELECT') throw new Error('Element is not a <select> element');
      if (!isVisible(el)) return done({ reason: 'element is not visible' });
      if (!isEnabled(el)) return done({ reason: 'element is not enabled' });
      const options = Array.from(el.options);
      const byLabel = arg.by !== 'value' && options.find((x) => x.label === arg.value);
      const byValue = !byLabel && arg.by !== 'label' && options.find((x) => x.value === arg.value);
      const o = byLabel || byValue;
      // Found by neither, the value is what was looked for last.
      if (!o) return done({ reason: `no option with ${arg.by === 'label' ? 'label' : 'value'} "${arg.value}"` });
      for (const x of options) x.selected = x === o;
      el.dispatchEvent(new Event('input', { bubbles: true, composed: true }));
      el.dispatchEvent(new Event('change', { bubbles: true }));
      return done({ ok: true, by: byLabel ? 'label' : 'value' });
    }
    case 'files': {
      if (el.nodeName !== 'INPUT' || el.type !== 'file') throw new Error('Element is not an <input type="file"> element');
      if (!isEnabled(el)) return done({ reason: 'element is not enabled' });
      return done({ ok: true });
    }
  }
  throw new Error('unknown operation ' + op);
)JS";

}  // namespace

// The elements of a role step come in as arguments with their accessible names; those whose name
// does not contain the role's name are dropped before the steps after it run.
const std::string kLocate =
    std::string("async function (role, steps, op, arg, ...roleElements) {") + kHelpers + kResolver +
    R"JS(
  let scope = this;
  if (role) {
    const q = fold(role.name ?? '').toLowerCase();
    scope = sortUnique(roleElements.filter((_, i) =>
      role.name === null || fold(role.names[i]).toLowerCase().includes(q)));
  }
  const set = resolveSteps(scope, steps);
  if (op === 'elements') return set;
  if (op === 'scope') return set.length === 1 ? set[0] : null;
  if (op === 'count') return set.length;
)JS" +
    kOperations + "}";

}  // namespace tavno::cdp::detail::scripts
