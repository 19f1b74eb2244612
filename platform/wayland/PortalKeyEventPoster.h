#pragma once

#include <QObject>

#include "platform/KeyEventPoster.h"
#include "platform/wayland/RemoteDesktopSession.h"

namespace tervala::wayland {

// Synthetic keys through the RemoteDesktop portal's NotifyKeyboardKeycode (evdev codes, typed in
// the compositor's own keymap; RemoteDesktop version 1 has it, and it needs no libei). A key-down
// presses the event's modifiers first and its key-up lets them go. No event can be made until
// the session has a keyboard, so the core keeps to the routes that need none until then. The
// calls are sent in order without waiting; a failure is logged.
class PortalKeyEventPoster final : public KeyEventPoster {
public:
    explicit PortalKeyEventPoster(RemoteDesktopSession& session) : session_(session) {}

    std::optional<KeyEvent> createKeyboardEvent(std::uint16_t keyCode, bool keyDown) override;
    void postAtSessionTap(const KeyEvent& event) override;
    std::uint64_t hardwareModifierFlags() const override { return 0; }

private:
    void key(std::uint32_t evdevCode, bool down);

    RemoteDesktopSession& session_;
    // The calls still unanswered, which go with the poster.
    QObject calls_;
};

}  // namespace tervala::wayland
