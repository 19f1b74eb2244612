#pragma once

#include <cstdint>

#include "platform/InputSources.h"
#include "platform/KeyEventPoster.h"
#include "support/Task.h"

namespace tervala {

// Synthetic key presses for the front application, and the commit of a syllable the input
// method is still composing.
class Keyboard {
public:
    Keyboard(KeyEventPoster& poster, InputSources& inputSources);

    // A key-down and key-up carrying exactly flags, whatever keys the user holds.
    void press(std::uint16_t keyCode, std::uint64_t flags);
    // Switches to the plain layout and back so the input method commits its composition into
    // the focused field; true when sources were switched.
    Task<bool> commitComposition();

private:
    KeyEventPoster& poster_;
    InputSources& inputSources_;
};

}  // namespace tervala
