#pragma once

#include <QObject>

#include <deque>

#include "platform/KeyEventPoster.h"
#include "platform/wayland/RemoteDesktopSession.h"

namespace tervala::wayland {

// Synthetic keys through the RemoteDesktop portal's NotifyKeyboardKeycode (evdev codes, typed in
// the compositor's own keymap; RemoteDesktop version 1 has it, and it needs no libei). A key-down
// presses the event's modifiers first and its key-up lets them go. No event can be made until
// the session has a keyboard, so the core keeps to the routes that need none until then. Each
// call waits for the answer to the one before it: the portal may handle calls that are all in
// flight in any order (a key-up before its key-down leaves the key held and repeating); a
// failure is logged.
class PortalKeyEventPoster final : public KeyEventPoster {
public:
    explicit PortalKeyEventPoster(RemoteDesktopSession& session) : session_(session) {}

    std::optional<KeyEvent> createKeyboardEvent(std::uint16_t keyCode, bool keyDown) override;
    void postAtSessionTap(const KeyEvent& event) override;
    std::uint64_t hardwareModifierFlags() const override { return 0; }

private:
    struct Notification {
        std::uint32_t evdevCode;
        bool down;
    };

    void key(std::uint32_t evdevCode, bool down);
    void sendNext();

    RemoteDesktopSession& session_;
    std::deque<Notification> waiting_;
    bool sending_ = false;
    // The call still unanswered, which goes with the poster.
    QObject calls_;
};

}  // namespace tervala::wayland
