#include "platform/sim/SimEventTaps.h"

#include <algorithm>

namespace tervala::sim {

std::optional<EventTaps::TapRef> SimEventTaps::eventTapCreate(Callback callback) {
    if (!permission_.isProcessTrusted() || creationFails) {
        return std::nullopt;
    }
    const auto ref = TapRef{nextRef_++};
    taps_.insert(taps_.begin(), Tap{.ref = ref, .callback = std::move(callback)});
    return ref;
}

EventTaps::RunLoopSourceRef SimEventTaps::createRunLoopSource(TapRef ref) {
    const auto source = RunLoopSourceRef{nextRef_++};
    if (Tap* found = tap(ref)) {
        found->source = source;
    }
    return source;
}

void SimEventTaps::addSource(RunLoopSourceRef source) {
    if (Tap* found = tapWithSource(source)) {
        found->sourceOnMainLoop = true;
    }
}

void SimEventTaps::removeSource(RunLoopSourceRef source) {
    if (Tap* found = tapWithSource(source)) {
        found->sourceOnMainLoop = false;
    }
    forgetGoneTaps();
}

void SimEventTaps::forgetGoneTaps() {
    std::erase_if(taps_, [](const Tap& tap) { return !tap.valid && !tap.sourceOnMainLoop; });
}

void SimEventTaps::eventTapEnable(TapRef ref, bool enable) {
    if (Tap* found = tap(ref)) {
        found->enabled = enable;
    }
}

void SimEventTaps::invalidate(TapRef ref) {
    if (Tap* found = tap(ref)) {
        found->valid = false;
    }
    forgetGoneTaps();
}

std::optional<KeyEvent> SimEventTaps::userKeyEvent(const KeyEvent& event) {
    if (event.type != KeyEvent::keyDown) {
        return event;
    }
    std::optional<KeyEvent> passed = event;
    // By index and with a copy of the callback: a callback may create or remove taps.
    for (std::size_t i = 0; i < taps_.size() && passed; ++i) {
        if (listens(taps_[i])) {
            const Callback callback = taps_[i].callback;
            passed = callback(passed->type, *passed);
        }
    }
    return passed;
}

void SimEventTaps::disableBySystem(std::uint32_t disabledType) {
    // By index and with a copy of the callback: a callback may create or remove taps.
    for (std::size_t i = 0; i < taps_.size(); ++i) {  // NOLINT(modernize-loop-convert)
        if (listens(taps_[i])) {
            taps_[i].enabled = false;
            const Callback callback = taps_[i].callback;
            callback(disabledType, KeyEvent{.type = disabledType});
        }
    }
}

std::size_t SimEventTaps::liveTaps() const {
    return static_cast<std::size_t>(std::ranges::count_if(taps_, &Tap::valid));
}

std::size_t SimEventTaps::listeningTaps() const {
    return static_cast<std::size_t>(std::ranges::count_if(taps_, listens));
}

SimEventTaps::Tap* SimEventTaps::tap(TapRef ref) {
    const auto found = std::ranges::find(taps_, ref, &Tap::ref);
    return found == taps_.end() ? nullptr : &*found;
}

SimEventTaps::Tap* SimEventTaps::tapWithSource(RunLoopSourceRef source) {
    const auto found = std::ranges::find(taps_, std::optional(source), &Tap::source);
    return found == taps_.end() ? nullptr : &*found;
}

}  // namespace tervala::sim
