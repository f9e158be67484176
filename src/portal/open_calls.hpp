#pragma once
// Every open call on "My Call List" at once: the list loaded whole by the search's own rules and
// the serials read off every card that offers "Start Work". Used after a run, to see which
// completed calls are still open, and before one, to see which rows have a call to open.

#include <functional>
#include <set>
#include <stdexcept>
#include <string>

#include "jobs/config_record.hpp"
#include "portal/step_context.hpp"

namespace tavno {

// The user stopped the reading before the list's end.
class ListReadingStopped : public std::runtime_error {
  public:
    ListReadingStopped() : std::runtime_error("중지: 목록을 끝까지 읽기 전에 멈춤") {}
};

// The upper-cased serials of the open calls, from the call-list address of `config`. Throws when
// the list did not visibly load to its end: a call missing from a page that is not the list says
// nothing about the call. SessionExpired and PortalUnavailable as the call list's navigation
// throws them; ListReadingStopped once `stop_requested` says so, before the next page.
std::set<std::string> open_serials_on_list(const StepContext& ctx, const ConfigRecord& config,
                                           const std::function<bool()>& stop_requested);

}  // namespace tavno
