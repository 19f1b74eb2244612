#pragma once

#include <cstdint>

#include "platform/KeyEvent.h"
#include "platform/sim/SimKeyPath.h"

namespace tervala::sim {

// The user's hands on the keyboard: a key pressed with modifiers held, held down long enough
// for some auto-repeats, then released. Every event takes the key path.
class SimUserKeyboard {
public:
    explicit SimUserKeyboard(const SimKeyPath& keyPath) : keyPath_(keyPath) {}

    void press(std::uint16_t keyCode, std::uint64_t flags = 0, int repeats = 0) const;

    // Caps Lock's light: while on, every event carries its flag.
    bool capsLock = false;

private:
    const SimKeyPath& keyPath_;
};

}  // namespace tervala::sim
