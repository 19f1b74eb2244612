#pragma once

#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace tervala::wayland {

// The desktop portal's address on the session bus, and reading what its messages carry.
class PortalMessages {
public:
    static constexpr const char* service = "org.freedesktop.portal.Desktop";
    static constexpr const char* path = "/org/freedesktop/portal/desktop";

    // A call of one of the portal's methods, its arguments still to add.
    static QDBusMessage call(const char* interface, const char* method);
    // A dictionary (a{sv}), as it arrives inside a message or inside a variant.
    static QVariantMap dictionary(const QVariant& value);
    // A list of strings, given as `as` or wrapped in a structure `(as)` (GNOME 48's mime_types).
    static QStringList strings(const QVariant& value);
    // Shortcuts as GlobalShortcuts carries them (a(sa{sv})): each id with its properties.
    using Shortcuts = QList<QPair<QString, QVariantMap>>;

    // The shortcuts of an answer; none where it carries something else.
    static Shortcuts shortcuts(const QVariant& value);
    // Makes the shortcuts' type known to QtDBus, before the first message carries it.
    static void registerTypes();
};

}  // namespace tervala::wayland
