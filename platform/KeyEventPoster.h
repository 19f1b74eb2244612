#pragma once

#include <cstdint>
#include <optional>

#include "platform/KeyEvent.h"

namespace tervala {

// Synthetic keyboard events posted at the login session's event tap, and the modifier keys the
// user physically holds.
class KeyEventPoster {
public:
    virtual ~KeyEventPoster() = default;

    // A key-down or key-up event from an event source with its own private state, so that it
    // carries no modifier flags of the keys the user holds. Absent when it cannot be made.
    virtual std::optional<KeyEvent> createKeyboardEvent(std::uint16_t keyCode, bool keyDown) = 0;
    virtual void postAtSessionTap(const KeyEvent& event) = 0;

    // The modifier flags of the hardware event source (keys held on the keyboard now).
    virtual std::uint64_t hardwareModifierFlags() const = 0;
};

}  // namespace tervala
