#pragma once

#include "platform/KeyEventPoster.h"

namespace tervala::wayland {

// Where the compositor gives no way to synthesise keys: no key event can be made, so the core
// keeps to the routes that need none.
class MissingKeyEventPoster final : public KeyEventPoster {
public:
    std::optional<KeyEvent> createKeyboardEvent(std::uint16_t /*keyCode*/,
                                                bool /*keyDown*/) override {
        return std::nullopt;
    }
    void postAtSessionTap(const KeyEvent& /*event*/) override {}
    std::uint64_t hardwareModifierFlags() const override { return 0; }
};

}  // namespace tervala::wayland
