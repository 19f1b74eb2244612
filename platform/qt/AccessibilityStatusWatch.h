#pragma once

#include <map>
#include <string>
#include <vector>

#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include "platform/DistributedNotificationCenter.h"

namespace tervala::qt {

// The system-wide notifications the program observes. On this desktop the one it listens
// for, that the accessibility settings changed, is a change of the accessibility bus's status
// properties (org.a11y.Status); other names are never posted here.
class AccessibilityStatusWatch final : public QObject, public DistributedNotificationCenter {
    Q_OBJECT

public:
    static constexpr const char* accessibilityChanged = "com.apple.accessibility.api";

    void addObserver(const std::string& name, std::function<void()> block) override;

private Q_SLOTS:
    void propertiesChanged(const QString& interface, const QVariantMap& changed,
                           const QStringList& invalidated);

private:
    bool watching_ = false;
    std::vector<std::function<void()>> observers_;
};

}  // namespace tervala::qt
