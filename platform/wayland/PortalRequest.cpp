#include "platform/wayland/PortalRequest.h"

#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <atomic>

#include "platform/wayland/PortalMessages.h"

namespace tervala::wayland {

namespace {

constexpr const char* requestInterface = "org.freedesktop.portal.Request";

QString nextToken() {
    static std::atomic<unsigned> count = 0;
    return QStringLiteral("tervala%1").arg(++count);
}

// Where the portal puts the Request object of a token: the caller's unique name, without its
// colon and with underscores for dots.
QString handleFor(const QString& token) {
    QString sender = QDBusConnection::sessionBus().baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("%1/request/%2/%3")
        .arg(QString::fromLatin1(PortalMessages::path), sender, token);
}

}  // namespace

void PortalRequest::send(QObject& owner, QDBusMessage call, QVariantMap options,
                         std::chrono::milliseconds deadline, Done done) {
    const QString token = nextToken();
    options.insert(QStringLiteral("handle_token"), token);
    auto* request = new PortalRequest(owner, handleFor(token), std::move(done));
    if (!request->listen(request->handle_)) {
        request->finish({.outcome = Outcome::failed, .error = QStringLiteral("no session bus")});
        return;
    }
    request->deadline_.setSingleShot(true);
    QObject::connect(&request->deadline_, &QTimer::timeout, request,
                     [request] { request->finish({.outcome = Outcome::timedOut}); });
    request->deadline_.start(deadline);
    call << options;
    const int callDeadline = static_cast<int>(deadline.count());
    auto* watcher = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(call, callDeadline), request);
    QObject::connect(
        watcher, &QDBusPendingCallWatcher::finished, request,
        [request](QDBusPendingCallWatcher* answered) {
            const QDBusPendingReply<QDBusObjectPath> reply = *answered;
            answered->deleteLater();
            if (reply.isError()) {
                request->finish({.outcome = Outcome::failed, .error = reply.error().message()});
                return;
            }
            // A portal older than handle tokens answers on a path of its own.
            const QString handle = reply.value().path();
            if (handle != request->handle_ && request->listen(handle)) {
                request->handle_ = handle;
            }
        });
}

bool PortalRequest::listen(const QString& handle) {
    return QDBusConnection::sessionBus().connect(
        QString(), handle, QString::fromLatin1(requestInterface), QStringLiteral("Response"), this,
        SLOT(responded(QDBusMessage)));
}

void PortalRequest::responded(const QDBusMessage& response) {
    const QList<QVariant> arguments = response.arguments();
    if (arguments.size() < 2) {
        finish({.outcome = Outcome::failed, .error = QStringLiteral("a Response without results")});
        return;
    }
    const unsigned code = arguments[0].toUInt();
    finish({.outcome = code == 0   ? Outcome::granted
                       : code == 1 ? Outcome::cancelled
                                   : Outcome::ended,
            .results = PortalMessages::dictionary(arguments[1])});
}

void PortalRequest::finish(const Answer& answer) {
    if (finished_) {
        return;
    }
    finished_ = true;
    deadline_.stop();
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.disconnect(QString(), handle_, QString::fromLatin1(requestInterface),
                   QStringLiteral("Response"), this, SLOT(responded(QDBusMessage)));
    // An unanswered dialog is taken down rather than left on the screen.
    if (answer.outcome == Outcome::timedOut) {
        bus.asyncCall(QDBusMessage::createMethodCall(QString::fromLatin1(PortalMessages::service),
                                                     handle_, QString::fromLatin1(requestInterface),
                                                     QStringLiteral("Close")));
    }
    Done done = std::move(done_);
    deleteLater();
    done(answer);
}

}  // namespace tervala::wayland
