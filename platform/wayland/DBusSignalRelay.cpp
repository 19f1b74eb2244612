#include "platform/wayland/DBusSignalRelay.h"

#include <QDBusConnection>

namespace tervala::wayland {

// Any sender: the portal's unique name changes whenever the bus starts it again.
bool DBusSignalRelay::listen(const QString& path, const QString& interface, const QString& name) {
    return QDBusConnection::sessionBus().connect(QString(), path, interface, name, this,
                                                 SLOT(deliver(QDBusMessage)));
}

void DBusSignalRelay::deliver(const QDBusMessage& signal) {
    handler_(signal);
}

}  // namespace tervala::wayland
