#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/KeyEvent.h"

namespace tervala {

// Hooks that see each event meant for the program's own windows before the windows do.
class LocalKeyMonitors {
public:
    using Token = std::uint64_t;
    // Gives the event to pass on, or nothing to swallow it.
    using Handler = std::function<std::optional<KeyEvent>(const KeyEvent&)>;

    static constexpr std::uint64_t keyDownMask = std::uint64_t{1} << KeyEvent::keyDown;
    static constexpr std::uint64_t keyUpMask = std::uint64_t{1} << KeyEvent::keyUp;

    virtual ~LocalKeyMonitors() = default;

    // The token to remove the monitor with, or nothing when the platform refused it.
    virtual std::optional<Token> addLocalMonitorForEvents(std::uint64_t mask, Handler handler) = 0;
    virtual void removeMonitor(Token token) = 0;
};

}  // namespace tervala
