#pragma once

#include <cstdint>
#include <optional>

namespace tervala::linuxdesktop {

// The core names keys by their place on the keyboard (the macOS virtual key codes); Linux names
// places by evdev codes, which every Linux backend shares (an X11 key code is one plus 8).
std::optional<std::uint16_t> evdevCode(std::uint16_t virtualKeyCode);
std::optional<std::uint16_t> virtualKeyCode(std::uint16_t evdevCode);

// X11 and XKB key codes are evdev codes moved past the eight codes X reserves.
constexpr std::uint32_t x11KeyCodeOffset = 8;

}  // namespace tervala::linuxdesktop
