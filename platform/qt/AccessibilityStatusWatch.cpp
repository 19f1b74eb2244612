#include "platform/qt/AccessibilityStatusWatch.h"

#include <QDBusConnection>

#include "support/Logger.h"

namespace tervala::qt {

void AccessibilityStatusWatch::addObserver(const std::string& name, std::function<void()> block) {
    if (name != accessibilityChanged) {
        return;
    }
    observers_.push_back(std::move(block));
    if (watching_) {
        return;
    }
    watching_ = QDBusConnection::sessionBus().connect(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
        this, SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    if (!watching_) {
        appLog().error("cannot watch the accessibility status: changes are seen by polling only");
    }
}

void AccessibilityStatusWatch::propertiesChanged(const QString& interface,
                                                 const QVariantMap& /*changed*/,
                                                 const QStringList& /*invalidated*/) {
    if (interface != QStringLiteral("org.a11y.Status")) {
        return;
    }
    const auto observers = observers_;
    for (const auto& observer : observers) {
        observer();
    }
}

}  // namespace tervala::qt
