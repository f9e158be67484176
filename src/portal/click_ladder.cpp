#include "portal/click_ladder.hpp"

#include <stdexcept>

#include "browser/cdp.hpp"

namespace tavno {

LadderClick click_first_ready(cdp::Page& page, const std::vector<ClickRung>& rungs, int deadline_ms,
                              const std::function<void(const std::string&)>& announce) {
    LadderClick click;
    std::vector<bool> covered(rungs.size(), false);
    std::vector<probe::Rung> looks;
    for (std::size_t i = 0; i < rungs.size(); ++i)
        looks.push_back({rungs[i].label, [&, i](int look_ms) {
                             const cdp::ClickTry tried = rungs[i].target.try_click(look_ms);
                             covered[i] = tried.covered;
                             if (!tried.pressed) throw std::runtime_error(tried.reason);
                             click.unconfirmed = tried.unconfirmed;
                         }});
    click.outcome = probe::first_ready(looks, {.deadline_ms = deadline_ms,
                                               .pause = [&](int ms) { page.wait_for_timeout(ms); },
                                               .on_first_look = announce});
    if (!click.outcome)
        for (const bool under_another : covered) click.covered = click.covered || under_another;
    return click;
}

}  // namespace tavno
