#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "Tervala/support/Defaults.h"
#include "platform/InputSources.h"
#include "platform/KeyEvent.h"

namespace tervala {

// One global key combination: a virtual key code (a hardware position) and a Carbon modifier
// mask.
struct Shortcut {
    // The two kinds of translation, each owning one shortcut. The raw value is the slot's hot-key
    // id and its number in log lines.
    enum class Slot : std::uint32_t { quick = 1, quality = 2 };
    // Every loop over the slots walks them in this order.
    static constexpr std::array<Slot, 2> allSlots = {Slot::quick, Slot::quality};

    // Carbon modifier mask bits, as registration takes them and as they are stored.
    static constexpr std::uint32_t command = 0x100;
    static constexpr std::uint32_t shift = 0x200;
    static constexpr std::uint32_t option = 0x800;
    static constexpr std::uint32_t control = 0x1000;

    std::uint32_t keyCode = 0;
    std::uint32_t modifiers = 0;

    bool operator==(const Shortcut&) const = default;

    static std::uint32_t rawValue(Slot slot) { return static_cast<std::uint32_t>(slot); }
    static std::optional<Slot> slot(std::uint32_t rawValue);

    static Shortcut defaultShortcut(Slot slot);
    // The slot's stored shortcut, or its default when nothing readable is stored.
    static Shortcut stored(Slot slot, const Defaults& defaults);
    static void save(Shortcut shortcut, Slot slot, Defaults& defaults);
    // The shortcut a key-down makes while recording; nothing unless Command, Option or Control
    // is held.
    static std::optional<Shortcut> fromEvent(const KeyEvent& event);

    // The modifiers as key events carry them.
    std::uint64_t eventFlags() const;

    std::string displayString(const InputSources& inputSources) const;
    std::string spokenString(const InputSources& inputSources) const;
    std::string keyName(const InputSources& inputSources) const;
    // Command with one of the keys the system's own commands use.
    bool isReserved() const;

private:
    static std::optional<std::string> character(std::uint16_t keyCode,
                                                const InputSources& inputSources);
};

}  // namespace tervala
