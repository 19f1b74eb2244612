#pragma once

#include <cstdint>

namespace tervala {

// Modifier flags of key events, as the platform's event flags define them.
namespace EventFlags {
inline constexpr std::uint64_t capsLock = 0x10000;
inline constexpr std::uint64_t shift = 0x20000;
inline constexpr std::uint64_t control = 0x40000;
inline constexpr std::uint64_t option = 0x80000;
inline constexpr std::uint64_t command = 0x100000;
inline constexpr std::uint64_t numericPad = 0x200000;
inline constexpr std::uint64_t function = 0x800000;
// The four modifiers a shortcut is made of.
inline constexpr std::uint64_t modifierMask = 0x1E0000;
}  // namespace EventFlags

// Carbon modifier mask bits, as hot keys take them and shortcuts are stored.
namespace ModifierMask {
inline constexpr std::uint32_t command = 0x100;
inline constexpr std::uint32_t shift = 0x200;
inline constexpr std::uint32_t option = 0x800;
inline constexpr std::uint32_t control = 0x1000;
}  // namespace ModifierMask

// One keyboard event as an event tap or a key monitor sees it.
struct KeyEvent {
    static constexpr std::uint32_t keyDown = 10;
    static constexpr std::uint32_t keyUp = 11;
    // The two types the system uses to say it switched an event tap off.
    static constexpr std::uint32_t tapDisabledByTimeout = 0xFFFFFFFE;
    static constexpr std::uint32_t tapDisabledByUserInput = 0xFFFFFFFF;

    std::uint32_t type = keyDown;
    std::uint16_t keyCode = 0;
    std::uint64_t flags = 0;
    bool isAutoRepeat = false;

    bool operator==(const KeyEvent&) const = default;
};

}  // namespace tervala
