/*
 * Sends one key-down, then the auto-repeats, then one key-up, all with the same flags: two repeats
 * make four events, and Caps Lock adds its flag to each.
 */
#include "platform/sim/SimUserKeyboard.h"

namespace tervala::sim {

void SimUserKeyboard::press(std::uint16_t keyCode, std::uint64_t flags, int repeats) const {
    if (capsLock) {
        flags |= EventFlags::capsLock;
    }
    keyPath_.userKeyEvent({.type = KeyEvent::keyDown, .keyCode = keyCode, .flags = flags});
    for (int i = 0; i < repeats; ++i) {
        keyPath_.userKeyEvent(
            {.type = KeyEvent::keyDown, .keyCode = keyCode, .flags = flags, .isAutoRepeat = true});
    }
    keyPath_.userKeyEvent({.type = KeyEvent::keyUp, .keyCode = keyCode, .flags = flags});
}

}  // namespace tervala::sim
