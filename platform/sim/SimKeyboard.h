#pragma once

#include <functional>
#include <vector>

#include "platform/KeyEventPoster.h"
#include "support/EventLoop.h"

namespace tervala::sim {

// The keyboard of the simulated desktop: the modifier keys the user holds, and every synthetic
// event posted, recorded with its time and handed to the front application.
class SimKeyboard final : public KeyEventPoster {
public:
    struct Posted {
        Duration time;
        KeyEvent event;
        bool operator==(const Posted&) const = default;
    };

    explicit SimKeyboard(EventLoop& loop) : loop_(loop) {}

    std::optional<KeyEvent> createKeyboardEvent(std::uint16_t keyCode, bool keyDown) override;
    void postAtSessionTap(const KeyEvent& event) override;
    std::uint64_t hardwareModifierFlags() const override { return heldModifiers; }

    // The scene: keys the user holds down, and a machine that cannot make events.
    std::uint64_t heldModifiers = 0;
    bool canCreateEvents = true;

    std::vector<Posted> posted;
    std::function<void(const KeyEvent&)> deliver;

private:
    EventLoop& loop_;
};

}  // namespace tervala::sim
