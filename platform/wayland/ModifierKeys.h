#pragma once

#include <xkbcommon/xkbcommon-names.h>

#include <array>
#include <cstdint>

#include "platform/KeyEvent.h"

namespace tervala::wayland {

// A modifier of the event flags, the left key that gives it (an evdev code) and its XKB name.
struct ModifierKey {
    std::uint64_t flag;
    std::uint32_t evdevCode;
    const char* xkbName;
};

// The modifiers a synthetic key is pressed with, in the order they go down.
inline constexpr std::array modifierKeys = std::to_array<ModifierKey>({
    {EventFlags::control, 29, XKB_MOD_NAME_CTRL},
    {EventFlags::option, 56, XKB_MOD_NAME_ALT},
    {EventFlags::shift, 42, XKB_MOD_NAME_SHIFT},
    {EventFlags::command, 125, XKB_MOD_NAME_LOGO},
});

}  // namespace tervala::wayland
