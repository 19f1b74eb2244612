#include "platform/wayland/WaylandKeyLayouts.h"

#include "Tervala/support/Utf16.h"
#include "platform/x11/KeyPlaces.h"

namespace tervala::wayland {

namespace {

// Shift in the modifier state the core gives (the Carbon mask shifted right by 8).
constexpr std::uint32_t shiftState = 0x02;
// X11 numbers keys from 8, evdev from 0.
constexpr std::uint32_t evdevOffset = 8;

}  // namespace

std::optional<std::string> WaylandKeyLayouts::inputSourceType(const std::string& source) const {
    if (source != this->source()) {
        return std::nullopt;
    }
    return keyboardLayoutType;
}

std::optional<std::u16string> WaylandKeyLayouts::translateKey(const std::string& layout,
                                                              std::uint16_t keyCode,
                                                              std::uint32_t modifierKeyState) const {
    const std::optional<x11::KeyPlace> place = x11::keyPlace(keyCode);
    if (layout != source() || !place) {
        return std::nullopt;
    }
    return utf16(keymap_->typed(place->x11KeyCode - evdevOffset,
                               (modifierKeyState & shiftState) != 0 ? 1 : 0));
}

}  // namespace tervala::wayland
