#pragma once
// Every command a widget starts runs through here, so no exception ever reaches Qt's event loop.

#include <functional>

namespace tavno {

// Runs the command; an error it did not handle itself ends it where it arose and is written to
// standard error. The window stays usable.
void run_guarded(const std::function<void()>& command) noexcept;

}  // namespace tavno
