#pragma once

#include "platform/EventTaps.h"
#include "platform/HotKeys.h"
#include "platform/standin/StandInNotice.h"

namespace tervala::standin {

// No global shortcuts: every registration is refused with a plain error (not "taken"), and
// no event tap can be made, so the hot key center ends with none.
class StandInHotKeys final : public HotKeys, public EventTaps {
public:
    static constexpr Status refused = -50;

    StandInHotKeys() { announceStandIn("global shortcuts", "no shortcut reaches the program"); }

    void installEventHandler(Handler /*handler*/) override {}
    Registration registerEventHotKey(std::uint32_t /*keyCode*/, std::uint32_t /*modifiers*/,
                                     EventHotKeyID /*id*/) override {
        return {refused, std::nullopt};
    }
    Status unregisterEventHotKey(EventHotKeyRef /*ref*/) override { return refused; }

    std::optional<TapRef> eventTapCreate(Callback /*callback*/) override { return std::nullopt; }
    RunLoopSourceRef createRunLoopSource(TapRef /*tap*/) override { return {}; }
    void addSource(RunLoopSourceRef /*source*/) override {}
    void removeSource(RunLoopSourceRef /*source*/) override {}
    void eventTapEnable(TapRef /*tap*/, bool /*enable*/) override {}
    void invalidate(TapRef /*tap*/) override {}
};

}  // namespace tervala::standin
