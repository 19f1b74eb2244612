#pragma once

#include <functional>
#include <optional>

#include "platform/KeyEvent.h"

namespace tervala::sim {

// The road of every key event the user makes: the system's registered hot keys first, then the
// event taps (which may swallow or pass it), then the application in front.
class SimKeyPath {
public:
    // True when a registered hot key took the event.
    std::function<bool(const KeyEvent&)> hotKeys;
    // The event to pass on, or nothing when a tap swallowed it.
    std::function<std::optional<KeyEvent>(const KeyEvent&)> taps;
    std::function<void(const KeyEvent&)> application;

    void userKeyEvent(const KeyEvent& event) const {
        if (event.type == KeyEvent::keyDown && hotKeys && hotKeys(event)) {
            return;
        }
        std::optional<KeyEvent> passed = event;
        if (taps) {
            passed = taps(event);
        }
        if (passed && application) {
            application(*passed);
        }
    }
};

}  // namespace tervala::sim
