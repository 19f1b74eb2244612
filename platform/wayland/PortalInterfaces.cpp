/*
 * Asks the portal, under one overall deadline, which of the interfaces in used it has and in what
 * version. read() takes the names from the introspection XML by a pattern and then gets the
 * version of each one it knows, blocking the caller meanwhile. version() and has() answer from the
 * stored map without a bus call.
 */
#include "platform/wayland/PortalInterfaces.h"

#include <QDBusConnection>
#include <QDBusReply>
#include <QDBusVariant>
#include <QRegularExpression>

#include <algorithm>
#include <array>

#include "platform/wayland/PortalMessages.h"
#include "support/Logger.h"

namespace tervala::wayland {

namespace {

constexpr std::array<const char*, 4> used = {
    PortalInterfaces::globalShortcuts, PortalInterfaces::remoteDesktop, PortalInterfaces::clipboard,
    PortalInterfaces::registry};

// Milliseconds left until end, but at least 1, because QtDBus takes -1 as its own default timeout,
// which could outlast the deadline. A call made after the deadline still gets 1 ms.
int remaining(std::chrono::steady_clock::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 1));
}

}  // namespace

PortalInterfaces PortalInterfaces::read(std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusReply<QString> introspection =
        bus.call(PortalMessages::call("org.freedesktop.DBus.Introspectable", "Introspect"),
                 QDBus::Block, remaining(end));
    PortalInterfaces found;
    if (!introspection.isValid()) {
        appLog().error("portal: no desktop portal answers (%{public}s)",
                       introspection.error().message().toStdString());
        return found;
    }
    // The introspection names every interface in an element of its own.
    static const QRegularExpression interfaceElement(
        QStringLiteral("<interface\\s+name=\"([^\"]+)\""));
    QRegularExpressionMatchIterator interfaces =
        interfaceElement.globalMatch(introspection.value());
    while (interfaces.hasNext()) {
        const std::string name = interfaces.next().captured(1).toStdString();
        // The array holds char pointers, but comparing them with a std::string compares the text.
        if (std::ranges::find(used, name) == used.end()) {
            continue;
        }
        QDBusMessage get = PortalMessages::call("org.freedesktop.DBus.Properties", "Get");
        get << QString::fromStdString(name) << QStringLiteral("version");
        // A listed interface counts as offered even where Get fails or answers 0: it is stored as
        // version 1, since has() takes 0 as absent.
        const QDBusReply<QDBusVariant> version = bus.call(get, QDBus::Block, remaining(end));
        // The host registry has no version property.
        found.versions_[name] =
            version.isValid() ? std::max(version.value().variant().toUInt(), 1U) : 1;
        appLog().log("portal: %{public}s version %{public}u", name, found.versions_[name]);
    }
    for (const char* interface : used) {
        if (!found.has(interface)) {
            appLog().log("portal: no %{public}s", interface);
        }
    }
    return found;
}

std::uint32_t PortalInterfaces::version(const char* interface) const {
    const auto found = versions_.find(interface);
    return found != versions_.end() ? found->second : 0;
}

}  // namespace tervala::wayland
