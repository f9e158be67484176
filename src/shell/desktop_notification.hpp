#pragma once
// A notification on the desktop, beside whatever the technician is looking at. On Linux it goes
// to the desktop's notification service on the session bus; on Windows the taskbar entry's alert
// is the notice, and this shows nothing.

#include <functional>
#include <string>

class QObject;
class QString;

namespace tavno {

// Sends the notification and returns at once: the window never waits on the desktop. What
// waits for the desktop's answer belongs to `context` and goes with it. `failed` gets the reason
// when nothing could be shown (no session bus, no notification service); nothing else is told.
void show_desktop_notification(const QString& title, const QString& body, QObject& context,
                               const std::function<void(const std::string&)>& failed);

}  // namespace tavno
