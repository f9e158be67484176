/*
 * Picks a field's element by counting its visible matches at call time.
 */
#include "portal/field_element.hpp"

#include "browser/cdp.hpp"
#include "portal/probe.hpp"

namespace tavno {

cdp::Locator field_element(const StepContext& ctx, const std::string& selector) {
    const cdp::Locator visible = ctx.page.locator(selector + ":visible");
    int shown = 0;
    // A failed count stays 0 and falls back as two visible matches do.
    probe::best_effort([&] { shown = visible.count(); });
    return shown == 1 ? visible.first() : ctx.page.locator(selector).first();
}

}  // namespace tavno
