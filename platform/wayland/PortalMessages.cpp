/*
 * Builds calls to the desktop portal and unpacks the values its messages carry. QtDBus hands over
 * nested containers as a QDBusArgument still to be read and simpler values as ordinary variants,
 * so the readers test for a QDBusArgument first.
 */
#include "platform/wayland/PortalMessages.h"

#include <QDBusArgument>
#include <QDBusMetaType>

namespace tervala::wayland {

QDBusMessage PortalMessages::call(const char* interface, const char* method) {
    return QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(path),
                                          QString::fromLatin1(interface),
                                          QString::fromLatin1(method));
}

QVariantMap PortalMessages::dictionary(const QVariant& value) {
    if (value.canConvert<QDBusArgument>()) {
        return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    }
    return value.toMap();
}

QStringList PortalMessages::strings(const QVariant& value) {
    if (!value.canConvert<QDBusArgument>()) {
        return value.toStringList();
    }
    // The const matters: it selects the overloads of beginStructure() and endStructure() that
    // read, where a non-const argument would get those that write.
    const auto argument = value.value<QDBusArgument>();
    QStringList list;
    if (argument.currentType() == QDBusArgument::StructureType) {
        argument.beginStructure();
        argument >> list;
        argument.endStructure();
    } else {
        argument >> list;
    }
    return list;
}

PortalMessages::Shortcuts PortalMessages::shortcuts(const QVariant& value) {
    if (!value.canConvert<QDBusArgument>()) {
        return {};
    }
    const auto argument = value.value<QDBusArgument>();
    return argument.currentType() == QDBusArgument::ArrayType ? qdbus_cast<Shortcuts>(argument)
                                                              : Shortcuts();
}

void PortalMessages::registerTypes() {
    // Both types are needed, because the list's signature a(sa{sv}) is built from that of its
    // elements, (sa{sv}).
    qDBusRegisterMetaType<Shortcuts::value_type>();
    qDBusRegisterMetaType<Shortcuts>();
}

}  // namespace tervala::wayland
