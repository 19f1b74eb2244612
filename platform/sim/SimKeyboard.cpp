#include "platform/sim/SimKeyboard.h"

namespace tervala::sim {

std::optional<KeyEvent> SimKeyboard::createKeyboardEvent(std::uint16_t keyCode, bool keyDown) {
    if (!canCreateEvents) {
        return std::nullopt;
    }
    // A private event source carries none of the held modifiers.
    return KeyEvent{keyDown ? KeyEvent::keyDown : KeyEvent::keyUp, keyCode, 0, false};
}

void SimKeyboard::postAtSessionTap(const KeyEvent& event) {
    posted.push_back({loop_.now(), event});
    if (deliver) {
        deliver(event);
    }
}

}  // namespace tervala::sim
