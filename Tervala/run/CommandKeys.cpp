/*
 * Finds the keys for copy and paste by trying key codes against the current layout until one types
 * the wanted letter.
 */
#include "Tervala/run/CommandKeys.h"

#include <optional>
#include <string>

namespace tervala {

namespace {

// Virtual key codes cover one byte's worth of positions below the function keys.
constexpr std::uint16_t keyCodeCount = 128;

std::optional<std::uint16_t> keyTyping(const InputSources& inputSources, const std::string& layout,
                                       char16_t character) {
    // Codes are tried in ascending order without modifiers, so the lowest match wins.
    for (std::uint16_t keyCode = 0; keyCode < keyCodeCount; ++keyCode) {
        std::optional<std::u16string> typed = inputSources.translateKey(layout, keyCode, 0);
        if (typed && typed->size() == 1 && typed->front() == character) {
            return keyCode;
        }
    }
    return std::nullopt;
}

}  // namespace

CommandKeys CommandKeys::current(const InputSources& inputSources) {
    CommandKeys keys;
    if (std::optional<std::string> layout = inputSources.currentASCIICapableKeyboardLayout()) {
        // Each key falls back by itself: if "c" is found and "v" is not, only paste uses the U.S.
        // position.
        keys.copy = keyTyping(inputSources, *layout, u'c').value_or(usCopy);
        keys.paste = keyTyping(inputSources, *layout, u'v').value_or(usPaste);
    }
    return keys;
}

}  // namespace tervala
