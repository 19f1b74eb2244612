#include "platform/qt/SessionBusService.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <array>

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

bool SessionBusService::Press(const QString& word) {
    return onPress && onPress(word.toStdString());
}

// The session bus is the user's own: no other user can reach the running program through it.
bool SessionBusService::press(const std::string& word, std::string& reason) {
    // QtDBus wants an application object; no display is needed.
    int argumentCount = 1;
    std::array<char, 8> name{"tervala"};
    std::array<char*, 2> arguments{name.data(), nullptr};
    const QCoreApplication application(argumentCount, arguments.data());
    const auto call = QDBusMessage::createMethodCall(
                          QString::fromLatin1(serviceName), QString::fromLatin1(objectPath),
                          QString::fromLatin1(serviceName), QStringLiteral("Press"))
                      << QString::fromStdString(word);
    // The name is not started by the bus: a press with no program running presses nothing.
    QDBusMessage message = call;
    message.setAutoStartService(false);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(message, QDBus::Block, 2000);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        reason = reply.errorMessage().toStdString();
        return false;
    }
    if (reply.arguments().value(0).toBool()) {
        return true;
    }
    reason = "the running program takes no presses of '" + word + "' on this desktop";
    return false;
}

void SessionBusService::Post(const QString& name) {
    if (onPost) {
        onPost(name.toStdString());
    }
}

}  // namespace tervala::qt
