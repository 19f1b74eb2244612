#include "Tervala/shortcuts/Shortcut.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>
#include <string_view>
#include <utility>

#include "support/Utf16.h"

namespace tervala {

namespace {

struct Modifier {
    std::uint32_t mask;
    std::uint64_t eventFlag;
};

// How each mask bit shows in key events.
constexpr Modifier modifierFlags[] = {
    {Shortcut::control, EventFlags::control},
    {Shortcut::option, EventFlags::option},
    {Shortcut::shift, EventFlags::shift},
    {Shortcut::command, EventFlags::command},
};

using Name = DesktopConventions::ModifierName;

// The held modifiers' names in the desktop's text order, each followed by separator.
std::string modifierNames(std::uint32_t mask, const DesktopConventions::Notation& notation,
                          std::string Name::*name, std::string_view separator) {
    std::string text;
    for (const Name& modifier : notation.modifiers) {
        if (mask & modifier.mask) {
            text.append(modifier.*name).append(separator);
        }
    }
    return text;
}

// A, S, Z, X, C, V, Q, W, T, N, Tab and Space.
constexpr std::uint32_t reservedCommandKeys[] = {0, 1, 6, 7, 8, 9, 12, 13, 17, 45, 48, 49};
// The letters of those commands, as keyName gives them.
constexpr std::string_view reservedCommandLetters[] = {"A", "S", "Z", "X", "C",
                                                       "V", "Q", "W", "T", "N"};

// The key translation is given room for this many UTF-16 units.
constexpr std::size_t maxKeyUnits = 4;

const char* defaultsKey(Shortcut::Slot slot) {
    return slot == Shortcut::Slot::quick ? "shortcut" : "shortcutQuality";
}

std::optional<std::uint32_t> readUInt32(const nlohmann::json& object, const char* member) {
    const auto found = object.find(member);
    if (found == object.end() || !found->is_number_integer()) {
        return std::nullopt;
    }
    constexpr auto max = std::numeric_limits<std::uint32_t>::max();
    if (found->is_number_unsigned()) {
        const auto value = found->get<std::uint64_t>();
        return value <= max ? std::optional(static_cast<std::uint32_t>(value)) : std::nullopt;
    }
    const auto value = found->get<std::int64_t>();
    return value >= 0 && value <= max ? std::optional(static_cast<std::uint32_t>(value))
                                      : std::nullopt;
}

std::optional<Shortcut> decode(const Data& data) {
    const auto json = nlohmann::json::parse(data.begin(), data.end(), nullptr, false);
    if (!json.is_object()) {
        return std::nullopt;
    }
    const auto keyCode = readUInt32(json, "keyCode");
    const auto modifiers = readUInt32(json, "modifiers");
    if (!keyCode || !modifiers) {
        return std::nullopt;
    }
    return Shortcut{*keyCode, *modifiers};
}

// Whitespace, and the control characters that Return, Home, End and the keypad keys type.
bool hasNothingPrintable(const icu::UnicodeString& text) {
    for (std::int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
        const UChar32 c = text.char32At(i);
        if (!u_hasBinaryProperty(c, UCHAR_WHITE_SPACE) && u_charType(c) != U_CONTROL_CHAR) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<Shortcut::Slot> Shortcut::slot(std::uint32_t rawValue) {
    for (const Slot slot : allSlots) {
        if (Shortcut::rawValue(slot) == rawValue) {
            return slot;
        }
    }
    return std::nullopt;
}

Shortcut Shortcut::defaultShortcut(Slot slot, const DesktopConventions& conventions) {
    const DesktopConventions::Combination combination =
        slot == Slot::quick ? conventions.quickShortcut : conventions.qualityShortcut;
    return Shortcut{combination.keyCode, combination.modifiers};
}

Shortcut Shortcut::stored(Slot slot, const Defaults& defaults,
                          const DesktopConventions& conventions) {
    const auto data = defaults.data(defaultsKey(slot));
    if (!data) {
        return defaultShortcut(slot, conventions);
    }
    return decode(*data).value_or(defaultShortcut(slot, conventions));
}

void Shortcut::save(Shortcut shortcut, Slot slot, Defaults& defaults) {
    const nlohmann::json json = {{"keyCode", shortcut.keyCode}, {"modifiers", shortcut.modifiers}};
    defaults.set(defaultsKey(slot), dataOf(json.dump()));
}

std::optional<Shortcut> Shortcut::fromEvent(const KeyEvent& event) {
    std::uint32_t mask = 0;
    for (const Modifier& modifier : modifierFlags) {
        if (event.flags & modifier.eventFlag) {
            mask |= modifier.mask;
        }
    }
    if ((mask & (command | option | control)) == 0) {
        return std::nullopt;
    }
    return Shortcut{event.keyCode, mask};
}

std::uint64_t Shortcut::eventFlags() const {
    std::uint64_t flags = 0;
    for (const Modifier& modifier : modifierFlags) {
        if (modifiers & modifier.mask) {
            flags |= modifier.eventFlag;
        }
    }
    return flags;
}

std::string Shortcut::displayString(const DesktopConventions& conventions,
                                    const InputSources& inputSources) const {
    const DesktopConventions::Notation& notation = conventions.notation;
    return modifierNames(modifiers, notation, &Name::shortName, notation.shortSeparator) +
           keyName(conventions, inputSources);
}

std::string Shortcut::spokenString(const DesktopConventions& conventions,
                                   const InputSources& inputSources) const {
    const DesktopConventions::Notation& notation = conventions.notation;
    return modifierNames(modifiers, notation, &Name::longName, notation.longSeparator) +
           keyName(conventions, inputSources);
}

std::string Shortcut::keyName(const DesktopConventions& conventions,
                              const InputSources& inputSources) const {
    for (const auto& [code, name] : conventions.notation.keyNames) {
        if (code == keyCode) {
            return name;
        }
    }
    if (auto text = character(inputSources)) {
        return std::move(*text);
    }
    return "키 " + std::to_string(keyCode);
}

bool Shortcut::isReserved(const DesktopConventions& conventions,
                          const InputSources& inputSources) const {
    if (modifiers != commandModifier(conventions)) {
        return false;
    }
    if (std::ranges::find(reservedCommandKeys, keyCode) != std::end(reservedCommandKeys)) {
        return true;
    }
    const std::optional<std::string> typed = character(inputSources);
    return typed &&
           std::ranges::find(reservedCommandLetters, *typed) != std::end(reservedCommandLetters);
}

std::uint32_t Shortcut::commandModifier(const DesktopConventions& conventions) {
    const auto found =
        std::ranges::find(modifierFlags, conventions.commandFlag, &Modifier::eventFlag);
    return found == std::end(modifierFlags) ? 0 : found->mask;
}

std::optional<std::string> Shortcut::character(const InputSources& inputSources) const {
    // A hand-edited stored code beyond 16 bits is no key of any layout.
    if (keyCode > std::numeric_limits<std::uint16_t>::max()) {
        return std::nullopt;
    }
    // The ASCII-capable layout names letter keys by their Latin letter even under Korean input.
    const auto layout = inputSources.currentASCIICapableKeyboardLayout();
    if (!layout) {
        return std::nullopt;
    }
    const auto units = inputSources.translateKey(*layout, static_cast<std::uint16_t>(keyCode), 0);
    if (!units || units->empty()) {
        return std::nullopt;
    }
    const std::u16string_view kept = std::u16string_view(*units).substr(0, maxKeyUnits);
    icu::UnicodeString text(kept.data(), static_cast<std::int32_t>(kept.size()));
    text.toUpper(icu::Locale::getRoot());
    if (hasNothingPrintable(text)) {
        return std::nullopt;
    }
    return utf8(std::u16string_view(text.getBuffer(), static_cast<std::size_t>(text.length())));
}

}  // namespace tervala
