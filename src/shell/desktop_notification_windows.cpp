// Windows: the taskbar entry's alert is the notice; a toast would need the program registered
// with the Start menu, which an unpacked program is not.
#include "shell/desktop_notification.hpp"

namespace tavno {

void show_desktop_notification(const QString&, const QString&, QObject&,
                               const std::function<void(const std::string&)>&) {}

}  // namespace tavno
