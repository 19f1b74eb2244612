#pragma once

#include <functional>

#include "support/EventLoop.h"

namespace tervala {

// Repeating timers on the main loop that the system may fire a little late to save energy.
class RepeatingTimers {
public:
    virtual ~RepeatingTimers() = default;

    // Main thread: calls tick every interval, give or take tolerance, also while a menu is
    // tracked, until the handle is cancelled (the timer invalidated).
    virtual TimerHandle scheduledTimer(Duration interval, Duration tolerance,
                                       std::function<void()> tick) = 0;
};

}  // namespace tervala
