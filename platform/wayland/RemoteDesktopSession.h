#pragma once

#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/wayland/DBusSignalRelay.h"
#include "platform/wayland/SessionNotes.h"
#include "support/Defaults.h"
#include "support/Liveness.h"

namespace tervala::wayland {

// The one RemoteDesktop portal session the program keeps for its whole life: a keyboard, and
// the clipboard where the portal has it (whose contents are announced only to a session that
// was already running). The desktop is asked to remember it (persist mode 2) and its restore
// token is kept in the defaults, so that its dialog is answered once; the token is never shown
// or logged. A session the user refuses or the desktop ends is not asked for again until the
// program starts again; the settings window says why and what it costs.
class RemoteDesktopSession {
public:
    enum class State { starting, started, refused, closed, failed };
    static constexpr const char* restoreTokenKey = "RemoteDesktopRestoreToken";
    // How long the portal may take to make the session, and the user to answer its dialog.
    struct Deadlines {
        std::chrono::milliseconds setUp = std::chrono::seconds(10);
        std::chrono::milliseconds dialog = std::chrono::minutes(2);
    };

    // version: the RemoteDesktop interface's; withClipboard: whether the program's clipboard is
    // this session's. Such a session started without the clipboard (not granted in Start, or
    // RequestClipboard refused) gives no keyboard either: a paste would paste the user's
    // clipboard.
    RemoteDesktopSession(Defaults& defaults, SessionNotes& notes, std::uint32_t version,
                         bool withClipboard, Deadlines deadlines);
    ~RemoteDesktopSession();
    RemoteDesktopSession(const RemoteDesktopSession&) = delete;
    RemoteDesktopSession& operator=(const RemoteDesktopSession&) = delete;

    // Asks for the session, without waiting for it.
    void start();
    State state() const { return state_; }
    // The session's object path once it is made.
    const QString& handle() const { return handle_; }
    bool hasKeyboard() const {
        return state_ == State::started && keyboard_ && (!withClipboard_ || clipboard_);
    }
    bool hasClipboard() const { return state_ == State::started && clipboard_; }

private:
    // A request of the session's set-up: its grant goes on to next; anything else ends the
    // session as failed, with the log's and the user's lines.
    void sendSetUpStep(const QDBusMessage& call, const QVariantMap& options, const char* failureLog,
                       const char* failureLine,
                       void (RemoteDesktopSession::*next)(const QVariantMap&));
    void created(const QVariantMap& results);
    void selected(const QVariantMap& results);
    void requestClipboard();
    void started(const QVariantMap& results);
    void clipboardRefused(const std::string& why);
    void end(State state, const std::string& logLine, std::string userLine);

    Defaults& defaults_;
    SessionNotes& notes_;
    std::uint32_t version_;
    bool withClipboard_;
    Deadlines deadlines_;
    State state_ = State::starting;
    QString handle_;
    bool keyboard_ = false;
    bool clipboard_ = false;
    // RequestClipboard was answered with an error.
    bool clipboardRefused_ = false;
    std::unique_ptr<DBusSignalRelay> closed_;
    // A portal that stops (xdg-desktop-portal 1.20 can crash on a clipboard transfer) takes its
    // sessions with it, and the one the bus starts again knows none of them.
    QDBusServiceWatcher portalGone_;
    // The requests still unanswered, which go with the session.
    QObject requests_;
    // Answers that come after the session is gone are dropped.
    Liveness<RemoteDesktopSession> liveness_{*this};
};

}  // namespace tervala::wayland
