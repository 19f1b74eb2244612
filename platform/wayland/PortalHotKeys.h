#pragma once

#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/HotKeys.h"
#include "platform/wayland/DBusSignalRelay.h"
#include "platform/wayland/XkbKeymap.h"
#include "support/Liveness.h"

namespace tervala::wayland {

// Hot keys through the GlobalShortcuts portal (GNOME 48 and later, Plasma 5.27 and later). The
// combinations are handed to the desktop as the portal's shortcut triggers are written
// (`LOGO+ALT+space`), in CreateSession's options as well as in BindShortcuts, since Plasma 5.27
// reads only the former; every change makes a new session, so a shortcut changed in the settings is
// bound again. What was bound is read from ShortcutsChanged and ListShortcuts, never from
// BindShortcuts' code (GNOME 48.0 answers 2 for a binding it made). The desktop may bind other keys
// than the ones asked for, or none: its own description is given for the settings window where it
// differs. A press counts when the desktop says the shortcut was let go (Deactivated after
// Activated), as on X11 a press counts when its key goes up, so that the shortcut's keys are up
// before the program's own keys go. A desktop that never says so (the release went elsewhere) still
// has the press counted, after releaseBound. A session the desktop closes is said, not asked again.
class PortalHotKeys final : public HotKeys {
public:
    // Longer than a person holds a shortcut's keys for a press (a few tenths of a second), short
    // enough that a press whose release was lost still gets its translation.
    static constexpr std::chrono::milliseconds releaseBound{1000};

    // registry: whether the portal takes the program's application id first.
    PortalHotKeys(const XkbKeymap& keymap, std::string applicationId, bool registry);
    ~PortalHotKeys() override;
    PortalHotKeys(const PortalHotKeys&) = delete;
    PortalHotKeys& operator=(const PortalHotKeys&) = delete;

    void installEventHandler(Handler handler) override { handler_ = std::move(handler); }
    Registration registerEventHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                     EventHotKeyID id) override;
    Status unregisterEventHotKey(EventHotKeyRef ref) override;
    std::optional<std::string> desktopNote(std::uint32_t keyCode, std::uint32_t modifiers,
                                           EventHotKeyID id) const override;

    // A combination as the portal's shortcut triggers are written; empty where the key has no name.
    static std::string trigger(const XkbKeymap& keymap, std::uint32_t keyCode,
                               std::uint32_t modifiers);

private:
    struct Registered {
        EventHotKeyID id;
        std::string trigger;
    };
    // What the desktop made of a shortcut, by its id.
    struct Bound {
        std::string trigger;
        // Its description of the keys, empty while it has bound none.
        std::string description;
    };

    // The portal ties a connection to the application id of its first call for good, so the id
    // goes before any other portal call of the program (the RemoteDesktop session starts later).
    void registerApplication() const;
    void bindSoon();
    void bind();
    void created(const QVariantMap& results, std::uint64_t generation);
    void listBound(std::uint64_t generation);
    void boundChanged(const QVariant& shortcuts);
    void signalled(const QDBusMessage& signal);
    void held(const std::string& id);
    void released(const std::string& id);
    void opened(QString session);
    void sessionClosed();
    void closeSession();

    const XkbKeymap& keymap_;
    std::string applicationId_;
    Handler handler_;
    std::map<EventHotKeyRef, Registered> hotKeys_;
    std::uint64_t nextRef_ = 1;
    // Each binding's generation: answers of an older one are dropped.
    std::uint64_t generation_ = 0;
    bool bindPending_ = false;
    QString session_;
    // Filled once the desktop has answered.
    std::optional<std::string> failure_;
    std::map<std::string, Bound> bound_;
    std::optional<std::string> held_;
    // Each Activated's number: the bound of an earlier one ends nothing.
    std::uint64_t holds_ = 0;
    std::unique_ptr<DBusSignalRelay> signals_;
    std::unique_ptr<DBusSignalRelay> closed_;
    // A portal that stops takes the session with it; the one started again knows none of it.
    QDBusServiceWatcher portalGone_;
    // The requests still unanswered, which go with the hot keys.
    QObject requests_;
    Liveness<PortalHotKeys> liveness_{*this};
};

}  // namespace tervala::wayland
