#include "platform/x11/KeyPlaces.h"

#include <X11/X.h>

#include <array>
#include <utility>

#include "platform/linux/KeyPlaces.h"

namespace tervala::x11 {

namespace {

// Carbon's modifier bits and the X11 modifiers Linux desktops give the same keys.
constexpr std::array modifierPairs = std::to_array<std::pair<std::uint32_t, unsigned int>>({
    {0x0100, Mod4Mask},  // command: the Super key
    {0x0200, ShiftMask},
    {0x0800, Mod1Mask},  // option: Alt
    {0x1000, ControlMask},
});

}  // namespace

std::optional<KeyPlace> keyPlace(std::uint16_t virtualKeyCode) {
    const std::optional<std::uint16_t> evdev = linuxdesktop::evdevCode(virtualKeyCode);
    if (!evdev) {
        return std::nullopt;
    }
    return KeyPlace{static_cast<std::uint8_t>(*evdev + linuxdesktop::x11KeyCodeOffset)};
}

unsigned int x11Modifiers(std::uint32_t carbonModifiers) {
    unsigned int mask = 0;
    for (const auto& [carbon, x11] : modifierPairs) {
        if ((carbonModifiers & carbon) != 0) {
            mask |= x11;
        }
    }
    return mask;
}

}  // namespace tervala::x11
