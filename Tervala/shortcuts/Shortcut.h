#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/DesktopConventions.h"
#include "platform/InputSources.h"
#include "platform/KeyEvent.h"
#include "support/Defaults.h"

namespace tervala {

// One global key combination: a virtual key code (a hardware position) and a Carbon modifier
// mask. The desktop's conventions give the defaults, the names and the reserved commands.
struct Shortcut {
    // The two kinds of translation, each owning one shortcut. The raw value is the slot's hot-key
    // id and its number in log lines.
    enum class Slot : std::uint32_t { quick = 1, quality = 2 };
    // Every loop over the slots walks them in this order.
    static constexpr std::array<Slot, 2> allSlots = {Slot::quick, Slot::quality};

    // Carbon modifier mask bits, as registration takes them and as they are stored.
    static constexpr std::uint32_t command = ModifierMask::command;
    static constexpr std::uint32_t shift = ModifierMask::shift;
    static constexpr std::uint32_t option = ModifierMask::option;
    static constexpr std::uint32_t control = ModifierMask::control;

    std::uint32_t keyCode = 0;
    std::uint32_t modifiers = 0;

    bool operator==(const Shortcut&) const = default;

    static std::uint32_t rawValue(Slot slot) { return static_cast<std::uint32_t>(slot); }
    static std::optional<Slot> slot(std::uint32_t rawValue);

    static Shortcut defaultShortcut(Slot slot, const DesktopConventions& conventions);
    // The slot's stored shortcut, or its default when nothing readable is stored.
    static Shortcut stored(Slot slot, const Defaults& defaults,
                           const DesktopConventions& conventions);
    static void save(Shortcut shortcut, Slot slot, Defaults& defaults);
    // The shortcut a key-down makes while recording; nothing unless Command, Option or Control
    // is held.
    static std::optional<Shortcut> fromEvent(const KeyEvent& event);

    // The modifiers as key events carry them.
    std::uint64_t eventFlags() const;

    std::string displayString(const DesktopConventions& conventions,
                              const InputSources& inputSources) const;
    std::string spokenString(const DesktopConventions& conventions,
                             const InputSources& inputSources) const;
    std::string keyName(const DesktopConventions& conventions,
                        const InputSources& inputSources) const;
    // The desktop's command modifier alone with one of the keys the system's own commands use:
    // at its U.S. place, or wherever the current layout types its letter, since applications
    // take their commands by the letter.
    bool isReserved(const DesktopConventions& conventions, const InputSources& inputSources) const;
    // The Carbon mask of the desktop's command modifier.
    static std::uint32_t commandModifier(const DesktopConventions& conventions);

private:
    // What the key types in the current ASCII-capable layout, upper-cased.
    std::optional<std::string> character(const InputSources& inputSources) const;
};

}  // namespace tervala
