#include "Tervala/desktop/Keyboard.h"

#include <chrono>

#include "support/Sleep.h"

namespace tervala {

namespace {

using namespace std::chrono_literals;

// Long enough for the input method to commit, then for the user's source to settle again.
constexpr auto commitPause = 30ms;
constexpr auto settlePause = 60ms;

}  // namespace

Keyboard::Keyboard(KeyEventPoster& poster, InputSources& inputSources)
    : poster_(poster), inputSources_(inputSources) {}

void Keyboard::press(std::uint16_t keyCode, std::uint64_t flags) {
    std::optional<KeyEvent> down = poster_.createKeyboardEvent(keyCode, true);
    std::optional<KeyEvent> up = poster_.createKeyboardEvent(keyCode, false);
    if (!down || !up) {
        return;
    }
    down->flags = flags;
    up->flags = flags;
    poster_.postAtSessionTap(*down);
    poster_.postAtSessionTap(*up);
}

Task<bool> Keyboard::commitComposition() {
    std::optional<std::string> source = inputSources_.currentKeyboardInputSource();
    if (!source) {
        co_return false;
    }
    std::optional<std::string> type = inputSources_.inputSourceType(*source);
    if (!type || *type == InputSources::keyboardLayoutType) {
        co_return false;
    }
    std::optional<std::string> layout = inputSources_.currentASCIICapableKeyboardLayout();
    if (!layout) {
        co_return false;
    }
    inputSources_.selectInputSource(*layout);
    // A cancelled sleep counts as done: the user's own source must always come back.
    co_await sleepFor(commitPause);
    inputSources_.selectInputSource(*source);
    co_await sleepFor(settlePause);
    co_return true;
}

}  // namespace tervala
