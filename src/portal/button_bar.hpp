#pragma once
// The form's button bar: the save and the completion button are reached by one ladder, which
// differs only in the button's id.

#include <functional>
#include <string>
#include <vector>

#include "portal/probe.hpp"
#include "portal/step_context.hpp"

namespace tavno {

// How the button bar's ladder ended. A press goes to the page once at most: once a rung's mouse
// events went out the ladder stops, answered or not.
struct ButtonPress {
    enum class How {
        // A rung's click reached the page (its mouse events went out).
        rung,
        // No rung found a button that could take a click within the ladder's deadline, and the
        // script pressed the button.
        script,
        // Neither: the button is absent, or another element covers it (which no script presses
        // through).
        not_pressed,
    };
    How how = How::not_pressed;
    // The rung that pressed, or the script's label; the misses are the rungs before it (every rung
    // and the script when nothing pressed), each with the reason of its last try.
    probe::Outcome tries;
    // A rung's press went out but the page had not taken it in within the click's limit (the page
    // busy with it): the press stands, its answer may still come.
    bool answer_pending = false;
    // Nothing pressed because another element lay over the button at the ladder's last look.
    bool covered = false;

    explicit operator bool() const { return how != How::not_pressed; }
    const std::string& label() const { return *tries.winner; }
};

void scroll_button_bar_into_view(const StepContext& ctx);
// Closes a layer over the button before its press (close_layer_over). Called before the press's
// answer is watched, so that nothing the layer's close sends is taken for the portal's answer.
void close_layer_over_button(const StepContext& ctx, const std::string& id);
// The rungs are looked at together for one click's limit, and the first, in ladder order, whose
// button can take a click then is clicked; the dialog of the press is accepted even if the page's
// listener is not. `announce` hears each rung's label before it is first looked at, and the
// script's just before it runs.
ButtonPress click_button_bar_button(const StepContext& ctx, const std::string& id,
                                    const std::function<void(const std::string&)>& announce);

}  // namespace tavno
