#pragma once

#include <QObject>
#include <QStringList>

namespace tervala::bench {

// The panel's side: a StatusNotifierWatcher of the benchmark's own that counts registrations.
class PanelWatcher final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)

public:
    int registrations = 0;

    static bool hostRegistered() { return true; }
    static int protocolVersion() { return 0; }
    static QStringList items() { return {}; }

public Q_SLOTS:
    Q_SCRIPTABLE void RegisterStatusNotifierItem(const QString& /*item*/) { ++registrations; }
    Q_SCRIPTABLE void RegisterStatusNotifierHost(const QString& /*host*/) {}
};

}  // namespace tervala::bench
