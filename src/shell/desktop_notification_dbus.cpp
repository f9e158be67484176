// The freedesktop notification service (org.freedesktop.Notifications), which every Linux desktop
// with a notification area answers on the session bus.
#include "shell/desktop_notification.hpp"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace tavno {

void show_desktop_notification(const QString& title, const QString& body, QObject& context,
                               const std::function<void(const std::string&)>& failed) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        failed("세션 버스 없음: " + bus.lastError().message().toStdString());
        return;
    }
    QDBusMessage notify = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // The desktop entry lets the desktop show the program's icon and name beside the text.
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("tavno-automation")}};
    notify << title << 0U << QStringLiteral("tavno-automation") << title << body << QStringList()
           << hints << -1;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(notify), &context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &context,
                     [failed](QDBusPendingCallWatcher* answered) {
                         if (answered->isError()) failed(answered->error().message().toStdString());
                         answered->deleteLater();
                     });
}

}  // namespace tavno
