#pragma once
// Work a window's first frame does not need, kept from holding that frame back.

#include <functional>

class QObject;
class QWidget;

namespace tavno {

// Runs the work once, from the event loop, after the window's first frame has been painted. It
// goes with owner: deleted before then, it never runs; nor does it on a window never painted.
void after_first_paint(QWidget* window, QObject* owner, std::function<void()> work);

}  // namespace tavno
