#include "platform/wayland/WaylandKeyLayouts.h"

#include "platform/linux/KeyPlaces.h"
#include "support/Utf16.h"

namespace tervala::wayland {

namespace {

// Shift in the modifier state the core gives (the Carbon mask shifted right by 8).
constexpr std::uint32_t shiftState = 0x02;
}  // namespace

std::optional<std::string> WaylandKeyLayouts::inputSourceType(const std::string& source) const {
    if (source != this->source()) {
        return std::nullopt;
    }
    return keyboardLayoutType;
}

std::optional<std::u16string> WaylandKeyLayouts::translateKey(
    const std::string& layout, std::uint16_t keyCode, std::uint32_t modifierKeyState) const {
    const std::optional<std::uint16_t> evdev = linuxdesktop::evdevCode(keyCode);
    if (layout != source() || !evdev) {
        return std::nullopt;
    }
    return utf16(keymap_->typed(*evdev, (modifierKeyState & shiftState) != 0 ? 1 : 0));
}

}  // namespace tervala::wayland
