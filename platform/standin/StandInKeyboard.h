#pragma once

#include "platform/KeyEventPoster.h"
#include "platform/standin/StandInNotice.h"

namespace tervala::standin {

// No synthetic keys: none can be made, and no modifier is ever held.
class StandInKeyboard final : public KeyEventPoster {
public:
    StandInKeyboard() { announceStandIn("synthetic keys", "no key can be sent to other programs"); }

    std::optional<KeyEvent> createKeyboardEvent(std::uint16_t /*keyCode*/,
                                                bool /*keyDown*/) override {
        return std::nullopt;
    }
    void postAtSessionTap(const KeyEvent& /*event*/) override {}
    std::uint64_t hardwareModifierFlags() const override { return 0; }
};

}  // namespace tervala::standin
