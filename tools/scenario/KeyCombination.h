#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tervala::tools {

// A key with the modifiers held, written as a person reads it: "option+tab", "command+z",
// "control+shift+f5". Key codes are those of the platform's ANSI keyboard.
struct KeyCombination {
    std::uint16_t keyCode = 0;
    std::uint64_t flags = 0;  // event modifier flags

    static std::optional<KeyCombination> parse(std::string_view text);
    // The same combination in the hot-key registry's modifier mask.
    std::uint32_t carbonModifiers() const;
    // The written form; a key without a name shows as "key<code>".
    std::string name() const;

    bool operator==(const KeyCombination&) const = default;
};

}  // namespace tervala::tools
