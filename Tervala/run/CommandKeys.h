#pragma once

#include <cstdint>

#include "platform/InputSources.h"

namespace tervala {

// The key codes that type "c" and "v" in the current plain layout. A synthetic Command plus the
// U.S. positions would be another command on a layout such as Dvorak.
struct CommandKeys {
    static constexpr std::uint16_t usCopy = 8;
    static constexpr std::uint16_t usPaste = 9;

    // Read from the current ASCII-capable layout; the U.S. positions when it cannot be read.
    static CommandKeys current(const InputSources& inputSources);

    std::uint16_t copy = usCopy;
    std::uint16_t paste = usPaste;
};

}  // namespace tervala
