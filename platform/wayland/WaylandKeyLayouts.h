#pragma once

#include <memory>

#include "platform/InputSources.h"
#include "platform/wayland/XkbKeymap.h"

namespace tervala::wayland {

// The one layout the program's keys are typed in on Wayland: its virtual keyboard's keymap,
// named "xkb:" and the layout ("xkb:us"). No client may read or switch the compositor's layouts,
// so the keys of copy and paste are found, and shortcuts named, in that keymap.
class WaylandKeyLayouts final : public InputSources {
public:
    explicit WaylandKeyLayouts(std::unique_ptr<XkbKeymap> keymap) : keymap_(std::move(keymap)) {}

    // The keymap, which lives as long as the layouts.
    const XkbKeymap& keymap() const { return *keymap_; }

    std::optional<std::string> currentKeyboardInputSource() const override { return source(); }
    std::optional<std::string> inputSourceType(const std::string& source) const override;
    std::optional<std::string> currentASCIICapableKeyboardLayout() const override {
        return source();
    }
    void selectInputSource(const std::string& /*source*/) override {}
    // Its one keymap is the program's own and never changes.
    void setChangeHandler(std::function<void()> /*changed*/) override {}
    std::optional<std::u16string> translateKey(const std::string& layout, std::uint16_t keyCode,
                                               std::uint32_t modifierKeyState) const override;

private:
    std::string source() const { return "xkb:" + keymap_->layoutName(); }

    std::unique_ptr<XkbKeymap> keymap_;
};

}  // namespace tervala::wayland
