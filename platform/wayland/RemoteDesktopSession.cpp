#include "platform/wayland/RemoteDesktopSession.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include "platform/wayland/PortalInterfaces.h"
#include "platform/wayland/PortalMessages.h"
#include "platform/wayland/PortalRequest.h"
#include "support/Logger.h"

namespace tervala::wayland {

namespace {

constexpr const char* noteTopic = "remote-desktop";
constexpr std::uint32_t keyboardDevice = 1;
// Kept until the user revokes it, so that later starts need no dialog.
constexpr std::uint32_t persistUntilRevoked = 2;

QDBusMessage remoteDesktop(const char* method) {
    return PortalMessages::call(PortalInterfaces::remoteDesktop, method);
}

std::string text(const QString& message) {
    return message.toStdString();
}

}  // namespace

RemoteDesktopSession::RemoteDesktopSession(Defaults& defaults, SessionNotes& notes,
                                           std::uint32_t version, bool withClipboard,
                                           Deadlines deadlines)
    : defaults_(defaults),
      notes_(notes),
      version_(version),
      withClipboard_(withClipboard),
      deadlines_(deadlines),
      portalGone_(QString::fromLatin1(PortalMessages::service), QDBusConnection::sessionBus(),
                  QDBusServiceWatcher::WatchForUnregistration) {
    QObject::connect(&portalGone_, &QDBusServiceWatcher::serviceUnregistered, &requests_, [this] {
        end(State::closed, "the desktop portal stopped, and the RemoteDesktop session with it",
            "데스크톱 포털이 멈춰 원격 제어 세션이 끝났습니다. 번역을 붙여 넣으려면 프로그램을 "
            "다시 시작하십시오.");
    });
}

RemoteDesktopSession::~RemoteDesktopSession() {
    if (!handle_.isEmpty() && state_ == State::started) {
        QDBusConnection::sessionBus().asyncCall(QDBusMessage::createMethodCall(
            QString::fromLatin1(PortalMessages::service), handle_,
            QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Close")));
    }
}

void RemoteDesktopSession::start() {
    notes_.set(noteTopic,
               "번역을 필드에 붙여 넣으려면 키보드 원격 제어가 필요해 데스크톱에 한 번 요청합니다. "
               "창이 뜨면 원격 제어(키보드)를 허용하고 공유를 누르십시오.");
    appLog().log("portal: asking for a RemoteDesktop session (keyboard%{public}s)",
                 withClipboard_ ? " and clipboard" : "");
    sendSetUpStep(remoteDesktop("CreateSession"),
                  {{QStringLiteral("session_handle_token"), QStringLiteral("tervala")}},
                  "the portal made no RemoteDesktop session: ",
                  "데스크톱이 원격 제어 세션을 만들지 않아 번역을 붙여 넣지 못합니다.",
                  &RemoteDesktopSession::created);
}

void RemoteDesktopSession::sendSetUpStep(const QDBusMessage& call, const QVariantMap& options,
                                         const char* failureLog, const char* failureLine,
                                         void (RemoteDesktopSession::*next)(const QVariantMap&)) {
    PortalRequest::send(requests_, call, options, deadlines_.setUp,
                        [alive = liveness_.watch(), failureLog, failureLine,
                         next](const PortalRequest::Answer& answer) {
                            RemoteDesktopSession* self = alive.get();
                            if (self == nullptr) {
                                return;
                            }
                            if (answer.outcome != PortalRequest::Outcome::granted) {
                                self->end(State::failed, failureLog + text(answer.error),
                                          failureLine);
                                return;
                            }
                            (self->*next)(answer.results);
                        });
}

void RemoteDesktopSession::created(const QVariantMap& results) {
    handle_ = results.value(QStringLiteral("session_handle")).toString();
    closed_ = std::make_unique<DBusSignalRelay>([this](const QDBusMessage& /*signal*/) {
        end(State::closed, "the desktop closed the RemoteDesktop session",
            "데스크톱이 원격 제어 세션을 닫아 번역을 붙여 넣지 못합니다. 프로그램을 다시 시작하면 "
            "다시 요청합니다.");
    });
    closed_->listen(handle_, QStringLiteral("org.freedesktop.portal.Session"),
                    QStringLiteral("Closed"));
    QVariantMap options{{QStringLiteral("types"), keyboardDevice}};
    // Restore tokens came with version 2; an older portal asks every session.
    if (version_ >= 2) {
        options.insert(QStringLiteral("persist_mode"), persistUntilRevoked);
        if (const std::optional<std::string> token = defaults_.string(restoreTokenKey)) {
            options.insert(QStringLiteral("restore_token"), QString::fromStdString(*token));
        }
    }
    QDBusMessage select = remoteDesktop("SelectDevices");
    select << QVariant::fromValue(QDBusObjectPath(handle_));
    sendSetUpStep(select, options, "the portal gave the session no keyboard: ",
                  "데스크톱이 원격 제어에 키보드를 주지 않아 번역을 붙여 넣지 못합니다.",
                  &RemoteDesktopSession::selected);
}

void RemoteDesktopSession::selected(const QVariantMap& /*results*/) {
    // The clipboard is asked for before Start, which shows it in the same dialog.
    if (withClipboard_) {
        requestClipboard();
    }
    QDBusMessage start = remoteDesktop("Start");
    start << QVariant::fromValue(QDBusObjectPath(handle_)) << QString();
    PortalRequest::send(
        requests_, start, {}, deadlines_.dialog,
        [alive = liveness_.watch()](const PortalRequest::Answer& answer) {
            RemoteDesktopSession* self = alive.get();
            if (self == nullptr) {
                return;
            }
            switch (answer.outcome) {
                case PortalRequest::Outcome::granted:
                    self->started(answer.results);
                    return;
                case PortalRequest::Outcome::cancelled:
                    self->end(State::refused, "the user refused the RemoteDesktop session",
                              "원격 제어를 허용하지 않아 번역을 붙여 넣지 못합니다. "
                              "프로그램을 다시 시작하면 다시 묻습니다.");
                    return;
                default:
                    self->end(State::failed,
                              "the RemoteDesktop session did not start: " + text(answer.error),
                              "원격 제어 세션이 시작되지 않아 번역을 붙여 넣지 "
                              "못합니다.");
            }
        });
}

void RemoteDesktopSession::requestClipboard() {
    QDBusMessage request = PortalMessages::call(PortalInterfaces::clipboard, "RequestClipboard");
    request << QVariant::fromValue(QDBusObjectPath(handle_)) << QVariantMap();
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(
                                        request, static_cast<int>(deadlines_.setUp.count())),
                                    &requests_);
    QObject::connect(
        watcher, &QDBusPendingCallWatcher::finished, watcher,
        [this](QDBusPendingCallWatcher* answered) {
            const QDBusPendingReply<> reply = *answered;
            answered->deleteLater();
            if (reply.isError()) {
                clipboardRefused_ = true;
                clipboardRefused("RequestClipboard was refused: " + text(reply.error().message()));
            }
        });
}

void RemoteDesktopSession::started(const QVariantMap& results) {
    if (state_ != State::starting) {
        return;
    }
    keyboard_ = (results.value(QStringLiteral("devices")).toUInt() & keyboardDevice) != 0;
    clipboard_ = withClipboard_ && !clipboardRefused_ &&
                 results.value(QStringLiteral("clipboard_enabled")).toBool();
    const QString token = results.value(QStringLiteral("restore_token")).toString();
    // A session that cannot paste is not remembered, so that the next start asks again.
    const bool pastes = !withClipboard_ || clipboard_;
    if (!token.isEmpty() && pastes) {
        defaults_.set(restoreTokenKey, token.toStdString());
    }
    state_ = State::started;
    appLog().log(
        "portal: the RemoteDesktop session started (keyboard %{public}s, clipboard "
        "%{public}s, %{public}s)",
        keyboard_ ? "yes" : "no", clipboard_ ? "yes" : "no",
        token.isEmpty() || !pastes ? "not remembered" : "remembered");
    if (!pastes) {
        clipboardRefused("the desktop did not grant the clipboard");
    } else if (keyboard_) {
        notes_.clear(noteTopic);
    } else {
        notes_.set(noteTopic,
                   "원격 제어에 키보드가 허용되지 않아 번역을 붙여 넣지 못합니다. 다음 시작 때 "
                   "원격 제어(키보드)를 허용하십시오.");
    }
}

// Without the program's own clipboard a paste would paste the user's: no keys are sent.
void RemoteDesktopSession::clipboardRefused(const std::string& why) {
    if (state_ != State::started) {
        return;
    }
    clipboard_ = false;
    appLog().error("portal: %{public}s: no keys are sent, so no paste", why);
    notes_.set(noteTopic,
               "원격 제어에 클립보드 접근이 허용되지 않아 번역을 붙여 넣지 않습니다. 프로그램을 "
               "다시 시작하고 클립보드 접근을 허용하십시오.");
}

void RemoteDesktopSession::end(State state, const std::string& logLine, std::string userLine) {
    if (state_ == State::refused || state_ == State::closed || state_ == State::failed) {
        return;
    }
    state_ = state;
    appLog().error("portal: %{public}s", logLine);
    notes_.set(noteTopic, std::move(userLine));
}

}  // namespace tervala::wayland
