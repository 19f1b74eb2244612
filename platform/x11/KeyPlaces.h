#pragma once

#include <cstdint>
#include <optional>

namespace tervala::x11 {

// The core names keys by their place on the keyboard (the macOS virtual key codes). An X11 key
// code (an evdev code plus 8) names a place too; what a place types depends on the layout.
struct KeyPlace {
    std::uint8_t x11KeyCode = 0;
};

std::optional<KeyPlace> keyPlace(std::uint16_t virtualKeyCode);

// The X11 modifier mask of a shortcut's modifiers (the Carbon mask the core stores).
unsigned int x11Modifiers(std::uint32_t carbonModifiers);

}  // namespace tervala::x11
