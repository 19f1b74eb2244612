#include "platform/wayland/CommandHotKeys.h"

#include <array>
#include <string_view>

#include "platform/KeyEvent.h"
#include "platform/linux/KeyPlaces.h"
#include "support/Logger.h"

namespace tervala::wayland {

namespace {

struct Modifier {
    std::uint32_t mask;
    std::string_view swayName;
    std::string_view plainName;
};

// The Carbon modifiers and the names sway's configuration and people give them, in their
// usual order.
constexpr std::array modifierNames = std::to_array<Modifier>({
    {ModifierMask::command, "Mod4", "Super"},
    {ModifierMask::control, "Ctrl", "Ctrl"},
    {ModifierMask::option, "Mod1", "Alt"},
    {ModifierMask::shift, "Shift", "Shift"},
});

// The words of the press command, by hot key number (the core numbers quick 1, quality 2).
constexpr std::array<std::string_view, 2> words = {"quick", "quality"};

}  // namespace

HotKeys::Registration CommandHotKeys::registerEventHotKey(std::uint32_t keyCode,
                                                          std::uint32_t modifiers,
                                                          EventHotKeyID id) {
    if (const std::optional<std::string> line = bindingLine(keyCode, modifiers, id)) {
        appLog().log(
            "shortcut %{public}u is bound in the compositor's configuration: "
            "%{public}s",
            id.id, *line);
    }
    const auto ref = static_cast<EventHotKeyRef>(nextRef_++);
    registered_[ref] = id;
    return {.status = 0, .ref = ref};
}

HotKeys::Status CommandHotKeys::unregisterEventHotKey(EventHotKeyRef ref) {
    registered_.erase(ref);
    return 0;
}

std::optional<std::string> CommandHotKeys::bindingLine(std::uint32_t keyCode,
                                                       std::uint32_t modifiers,
                                                       EventHotKeyID id) const {
    const std::optional<std::uint16_t> evdev =
        linuxdesktop::evdevCode(static_cast<std::uint16_t>(keyCode));
    const std::optional<std::string> word = pressWord(id.id);
    if (!evdev || !word) {
        return std::nullopt;
    }
    const std::string key = keymap_.keysymName(*evdev);
    if (key.empty()) {
        return std::nullopt;
    }
    const bool sway = syntax_ == Syntax::sway;
    std::string combination;
    for (const Modifier& modifier : modifierNames) {
        if ((modifiers & modifier.mask) != 0) {
            combination += std::string(sway ? modifier.swayName : modifier.plainName) + "+";
        }
    }
    const std::string command = program_ + " press " + *word;
    return sway ? "bindsym " + combination + key + " exec " + command
                : combination + key + ": " + command;
}

bool CommandHotKeys::press(std::uint32_t id) {
    for (const auto& [ref, registered] : registered_) {
        if (registered.id == id && handler_) {
            handler_(registered);
            return true;
        }
    }
    return false;
}

std::optional<std::uint32_t> CommandHotKeys::pressedNumber(const std::string& word) {
    for (std::size_t index = 0; index < words.size(); ++index) {
        if (words[index] == word) {
            return static_cast<std::uint32_t>(index + 1);
        }
    }
    return std::nullopt;
}

std::optional<std::string> CommandHotKeys::pressWord(std::uint32_t id) {
    if (id < 1 || id > words.size()) {
        return std::nullopt;
    }
    return std::string(words[id - 1]);
}

}  // namespace tervala::wayland
