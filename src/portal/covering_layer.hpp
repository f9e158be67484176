#pragma once
// A layer the portal lays over its page (a notice, a banner) and the element a step is about to
// use under it: the layer is closed the way a technician closes it, and never clicked through.

#include "browser/locator.hpp"
#include "portal/press_answer.hpp"
#include "portal/step_context.hpp"

namespace tavno {

// A layer stayed over the element: nothing was pressed, the portal received nothing of it.
struct LayerNotClosed : NotPressed {
    using NotPressed::NotPressed;
};

// Closes each layer over `target` (the element at its centre is neither it nor inside it) through
// a control inside the layer that says close (layer_close_words), else with Escape, and logs each
// one closed under the row's prefix. Costs one look at the page when nothing covers `target`, and
// nothing is done when `target` is not on the page now: the step that uses it will say. Throws
// LayerNotClosed, with the layer's first words, when a layer stays.
void close_layer_over(const StepContext& ctx, const cdp::Locator& target);

}  // namespace tavno
