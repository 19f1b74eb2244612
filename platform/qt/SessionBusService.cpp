#include "platform/qt/SessionBusService.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include "support/Logger.h"

namespace tervala::qt {

SessionBusService::Claim SessionBusService::claim() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        appLog().error("no session bus (%{public}s): a second start cannot hand over to this one",
                       bus.lastError().message().toStdString());
        return Claim::noBus;
    }
    // Whoever asks first gets the name; the bus decides, so two starts cannot both win.
    if (bus.registerService(QString::fromLatin1(serviceName))) {
        bus.registerObject(QString::fromLatin1(objectPath), this,
                           QDBusConnection::ExportScriptableSlots);
        return Claim::owner;
    }
    const auto call = QDBusMessage::createMethodCall(
        QString::fromLatin1(serviceName), QString::fromLatin1(objectPath),
        QString::fromLatin1(serviceName), QStringLiteral("Reopen"));
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        appLog().error("another start runs but did not answer: %{public}s",
                       reply.errorMessage().toStdString());
    } else {
        appLog().log("already running: handed over to the running program");
    }
    return Claim::handedOver;
}

void SessionBusService::Reopen() {
    if (onReopen) {
        onReopen();
    }
}

void SessionBusService::Post(const QString& name) {
    if (onPost) {
        onPost(name.toStdString());
    }
}

}  // namespace tervala::qt
