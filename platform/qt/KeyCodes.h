#pragma once

#include <cstdint>
#include <optional>

namespace tervala::qt {

// The core's key codes name keys by their place on the keyboard (the macOS virtual key
// codes). An X11 key code (an evdev code plus 8) names a place too, so one table links them.
std::optional<std::uint16_t> virtualKeyCode(std::uint32_t x11KeyCode);

}  // namespace tervala::qt
