#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/KeyEvent.h"

namespace tervala {

// Keyboard event taps at the login session (CoreGraphics event taps with their run-loop
// sources). A tap sees each key-down of the session before the application in front does, and
// may swallow it. Creating one needs the accessibility permission.
class EventTaps {
public:
    enum class TapRef : std::uint64_t {};
    enum class RunLoopSourceRef : std::uint64_t {};
    // Gets the event's type (a key-down or one of the tap-disabled types) and the event; gives
    // the event to pass on, or nothing to swallow it.
    using Callback =
        std::function<std::optional<KeyEvent>(std::uint32_t type, const KeyEvent& event)>;

    virtual ~EventTaps() = default;

    // A key-down-only, head-inserted, active tap at the session; nothing when the system refuses.
    virtual std::optional<TapRef> eventTapCreate(Callback callback) = 0;
    virtual RunLoopSourceRef createRunLoopSource(TapRef tap) = 0;
    // The tap's callback runs on the main thread once its source is on the main run loop.
    virtual void addSource(RunLoopSourceRef source) = 0;
    virtual void removeSource(RunLoopSourceRef source) = 0;
    virtual void eventTapEnable(TapRef tap, bool enable) = 0;
    virtual void invalidate(TapRef tap) = 0;
};

}  // namespace tervala
