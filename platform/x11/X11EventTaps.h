#pragma once

#include "platform/EventTaps.h"

namespace tervala::x11 {

// X11 lets no client swallow a key meant for another, so no tap can be made; the hot key
// center then keeps to its grabs.
class X11EventTaps final : public EventTaps {
public:
    std::optional<TapRef> eventTapCreate(Callback /*callback*/) override { return std::nullopt; }
    RunLoopSourceRef createRunLoopSource(TapRef /*tap*/) override { return {}; }
    void addSource(RunLoopSourceRef /*source*/) override {}
    void removeSource(RunLoopSourceRef /*source*/) override {}
    void eventTapEnable(TapRef /*tap*/, bool /*enable*/) override {}
    void invalidate(TapRef /*tap*/) override {}
};

}  // namespace tervala::x11
