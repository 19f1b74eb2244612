#pragma once

#include "platform/InputSources.h"
#include "platform/SecureEventInput.h"
#include "platform/standin/StandInNotice.h"

namespace tervala::standin {

// One plain layout and no input method; key names fall back to the core's own table, and
// secure input is never on.
class StandInInputSources final : public InputSources, public SecureEventInput {
public:
    static constexpr const char* layout = "xkb:us";

    StandInInputSources() {
        announceStandIn("input sources and secure input",
                        "one plain layout, no input method, secure input off");
    }

    std::optional<std::string> currentKeyboardInputSource() const override { return layout; }
    std::optional<std::string> inputSourceType(const std::string& /*source*/) const override {
        return keyboardLayoutType;
    }
    std::optional<std::string> currentASCIICapableKeyboardLayout() const override { return layout; }
    void selectInputSource(const std::string& /*source*/) override {}
    std::optional<std::u16string> translateKey(const std::string& /*layout*/,
                                               std::uint16_t /*keyCode*/,
                                               std::uint32_t /*modifierKeyState*/) const override {
        return std::nullopt;
    }

    bool isSecureEventInputEnabled() const override { return false; }
};

}  // namespace tervala::standin
