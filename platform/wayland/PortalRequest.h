#pragma once

#include <QDBusMessage>
#include <QObject>
#include <QTimer>
#include <QVariantMap>

#include <chrono>
#include <functional>

namespace tervala::wayland {

// One call of a portal method that answers later, through the Response signal of a Request
// object (a dialog may come first). The answer is listened for before the call is sent, so none
// is missed, and ends in one outcome by the deadline at the latest; nothing waits for it.
class PortalRequest final : public QObject {
    Q_OBJECT

public:
    enum class Outcome { granted, cancelled, ended, failed, timedOut };
    struct Answer {
        Outcome outcome = Outcome::failed;
        QVariantMap results;
        // What went wrong, for the log, where the call itself failed.
        QString error;
    };
    using Done = std::function<void(const Answer& answer)>;

    // Sends the call with options (and a handle token of its own) as its last argument; done runs
    // once, on the main thread, unless owner goes first, which takes the request with it.
    static void send(QObject& owner, QDBusMessage call, QVariantMap options,
                     std::chrono::milliseconds deadline, Done done);

private Q_SLOTS:
    void responded(const QDBusMessage& response);

private:
    PortalRequest(QObject& owner, QString handle, Done done)
        : QObject(&owner), handle_(std::move(handle)), done_(std::move(done)) {}
    bool listen(const QString& handle);
    void finish(const Answer& answer);

    QString handle_;
    Done done_;
    QTimer deadline_;
    bool finished_ = false;
};

}  // namespace tervala::wayland
