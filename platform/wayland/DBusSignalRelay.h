#pragma once

#include <QDBusMessage>
#include <QObject>

#include <functional>

namespace tervala::wayland {

// Hands a D-Bus signal to a function: QtDBus delivers signals to slots only.
class DBusSignalRelay final : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<void(const QDBusMessage& signal)>;

    explicit DBusSignalRelay(Handler handler) : handler_(std::move(handler)) {}

    // Subscribes to a signal of the desktop portal's objects; tells whether the bus took it.
    bool listen(const QString& path, const QString& interface, const QString& name);

public Q_SLOTS:
    void deliver(const QDBusMessage& signal);

private:
    Handler handler_;
};

}  // namespace tervala::wayland
