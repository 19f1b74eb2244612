#include "platform/wayland/PortalInterfaces.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <array>

#include "support/Logger.h"

namespace tervala::wayland {

namespace {

constexpr std::array<const char*, 3> interfaces = {"org.freedesktop.portal.GlobalShortcuts",
                                                   "org.freedesktop.portal.RemoteDesktop",
                                                   "org.freedesktop.portal.Clipboard"};
// A portal still starting may take a while; nothing waits for it.
constexpr int answerDeadline = 10000;

}  // namespace

void PortalInterfaces::logOffered() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    for (const char* interface : interfaces) {
        QDBusMessage get = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.portal.Desktop"),
            QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QString::fromLatin1(interface) << QStringLiteral("version");
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(get, answerDeadline));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                         [interface](QDBusPendingCallWatcher* answered) {
                             const QDBusPendingReply<QDBusVariant> reply = *answered;
                             if (reply.isError()) {
                                 appLog().log("portal: no %{public}s (%{public}s)", interface,
                                              reply.error().message().toStdString());
                             } else {
                                 appLog().log(
                                     "portal: %{public}s version %{public}u is offered "
                                     "and not used yet",
                                     interface, reply.value().variant().toUInt());
                             }
                             answered->deleteLater();
                         });
    }
}

}  // namespace tervala::wayland
