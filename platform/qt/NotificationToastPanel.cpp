#include "platform/qt/NotificationToastPanel.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QTimer>

#include <cmath>

namespace tervala::qt {

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");

QDBusMessage call(const QString& method) {
    return QDBusMessage::createMethodCall(service, path, service, method);
}

void closeNotification(std::uint32_t id) {
    QDBusMessage close = call(QStringLiteral("CloseNotification"));
    close << id;
    QDBusConnection::sessionBus().asyncCall(close);
}

}  // namespace

bool NotificationToastPanel::available() {
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    if (bus == nullptr) {
        return false;
    }
    return bus->isServiceRegistered(service).value() ||
           bus->activatableServiceNames().value().contains(service);
}

void NotificationToastPanel::make(const ToastPanelStyle& style) {
    window_ = std::make_unique<ToastWindow>(style.cornerRadius, style.fontSize);
    setContentSize(style.contentSize);
}

void NotificationToastPanel::setText(const std::string& text) {
    text_ = text;
    window_->setText(QString::fromStdString(text));
}

Size NotificationToastPanel::labelFittingSize() const {
    const QSizeF size = window_->textSize();
    return {std::ceil(size.width()), std::ceil(size.height())};
}

void NotificationToastPanel::setContentSize(Size size) {
    window_->resize(static_cast<int>(std::lround(size.width)),
                    static_cast<int>(std::lround(size.height)));
}

// Transient, so that the server keeps it out of its history; the panel closes it itself.
void NotificationToastPanel::orderFrontRegardless() {
    if (notification_->wanted) {
        return;
    }
    notification_->wanted = true;
    QDBusMessage notify = call(QStringLiteral("Notify"));
    notify << QStringLiteral("tervala") << notification_->id << QString()
           << QString::fromStdString(text_) << QString() << QStringList()
           << QVariantMap{{QStringLiteral("transient"), true},
                          {QStringLiteral("desktop-entry"), QStringLiteral("com.tolka.tervala")}}
           << -1;
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(notify));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [notification = notification_](QDBusPendingCallWatcher* answered) {
                         const QDBusPendingReply<std::uint32_t> reply = *answered;
                         if (!reply.isError()) {
                             notification->id = reply.value();
                             // The toast went before the server answered.
                             if (!notification->wanted) {
                                 closeNotification(notification->id);
                                 notification->id = 0;
                             }
                         }
                         answered->deleteLater();
                     });
}

void NotificationToastPanel::orderOut() {
    notification_->wanted = false;
    if (notification_->id != 0) {
        closeNotification(notification_->id);
        notification_->id = 0;
    }
}

void NotificationToastPanel::animateAlpha(double alpha, Duration duration,
                                          std::function<void()> completion) {
    alpha_ = alpha;
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(duration);
    QTimer::singleShot(milliseconds, window_.get(), [completion = std::move(completion)] {
        if (completion) {
            completion();
        }
    });
}

}  // namespace tervala::qt
