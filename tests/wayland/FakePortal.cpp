/*
 * Runs a Python script as a child process that answers as the desktop portal on the session bus,
 * and steers it by D-Bus calls to a control object. The constructor returns once the portal's bus
 * name is registered and the destructor waits for it to go, so portals can follow one another in a
 * test. Orders to the desktop block for at most five seconds without running the Qt loop; waitFor
 * runs it, so that the program can react. Pastes are sent asynchronously, since the program must
 * answer them from that loop.
 */
#include "tests/wayland/FakePortal.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>
#include <thread>

namespace tervala::wayland {

namespace {

constexpr const char* script = TERVALA_FAKE_PORTAL;

QDBusMessage control(const char* method) {
    return QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/tervala/FakePortal"),
        QStringLiteral("org.tervala.FakePortal"), QString::fromLatin1(method));
}

void send(const QDBusMessage& message) {
    QDBusConnection::sessionBus().call(message, QDBus::Block, 5000);
}

}  // namespace

FakePortal::FakePortal(const QStringList& switches) {
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    process_.start(QStringLiteral("/usr/bin/python3"),
                   QStringList{QString::fromLatin1(script)} + switches);
    // A started process is not yet on the bus, so the name is polled for up to the default five
    // seconds. If this throws, the destructor does not run, but QProcess kills the script when the
    // member is destroyed.
    const bool up = waitFor([] {
        return QDBusConnection::sessionBus().interface()->isServiceRegistered(
            QStringLiteral("org.freedesktop.portal.Desktop"));
    });
    if (!up) {
        throw std::runtime_error("the fake portal did not come up");
    }
}

FakePortal::~FakePortal() {
    process_.terminate();
    process_.waitForFinished(5000);
    // Without this wait the next portal's constructor could find the old name still registered and
    // take its own script for ready.
    waitFor([] {
        return !QDBusConnection::sessionBus().interface()->isServiceRegistered(
            QStringLiteral("org.freedesktop.portal.Desktop"));
    });
}

QJsonArray FakePortal::calls() const {
    const QDBusReply<QString> reply =
        QDBusConnection::sessionBus().call(control("Calls"), QDBus::Block, 5000);
    // A failed call gives an empty string and so an empty array, the same as no calls.
    return QJsonDocument::fromJson(reply.value().toUtf8()).array();
}

QJsonArray FakePortal::argumentsOf(const char* method) const {
    QJsonArray found;
    for (const auto& call : calls()) {
        if (call.toArray()[1].toString() == QString::fromLatin1(method)) {
            found.append(call.toArray()[2]);
        }
    }
    return found;
}

void FakePortal::press(const char* id) const {
    QDBusMessage message = control("Press");
    message << QString::fromLatin1(id);
    send(message);
}

void FakePortal::hold(const char* id) const {
    QDBusMessage message = control("Hold");
    message << QString::fromLatin1(id);
    send(message);
}

void FakePortal::closeSession() const {
    send(control("CloseSession"));
}

void FakePortal::closeShortcuts() const {
    send(control("CloseShortcuts"));
}

void FakePortal::own(const std::map<std::string, std::string>& contents) const {
    QJsonObject encoded;
    for (const auto& [type, bytes] : contents) {
        // JSON strings hold text, so bytes such as 0x89 or NUL travel as Base64: "kept" becomes
        // "a2VwdA==".
        encoded.insert(QString::fromStdString(type),
                       QString::fromLatin1(QByteArray::fromStdString(bytes).toBase64()));
    }
    QDBusMessage message = control("Own");
    message << QString::fromUtf8(QJsonDocument(encoded).toJson(QJsonDocument::Compact));
    send(message);
}

// The program serves the paste from its own loop, which runs while the answer is awaited.
std::optional<std::string> FakePortal::paste(const char* type) const {
    QDBusMessage message = control("Paste");
    message << QString::fromLatin1(type);
    QDBusPendingCallWatcher watcher(QDBusConnection::sessionBus().asyncCall(message, 10000));
    if (!waitFor([&watcher] { return watcher.isFinished(); }, std::chrono::seconds(10))) {
        return std::nullopt;
    }
    const QDBusReply<QString> reply = watcher.reply();
    const QJsonObject answer = QJsonDocument::fromJson(reply.value().toUtf8()).object();
    // A failed call has no success entry and ends here too; a paste that succeeds with no bytes is
    // an empty string, not nullopt.
    if (!answer.value(QStringLiteral("success")).toBool()) {
        return std::nullopt;
    }
    return QByteArray::fromBase64(answer.value(QStringLiteral("data")).toString().toLatin1())
        .toStdString();
}

void FakePortal::askPaste(const char* type) const {
    QDBusMessage message = control("Paste");
    message << QString::fromLatin1(type);
    QDBusConnection::sessionBus().asyncCall(message, 10000);
}

bool FakePortal::waitFor(const std::function<bool()>& condition,
                         std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    // The condition is tested before the clock, so one that already holds returns true whatever
    // the deadline, and one that never holds makes a plain wait with the loop running.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace tervala::wayland
