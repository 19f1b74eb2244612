#pragma once

#include <vector>

#include "platform/RepeatingTimers.h"
#include "platform/sim/SimEventLoop.h"

namespace tervala::sim {

// Timers on the virtual clock. They fire exactly on their interval; the tolerance is only
// recorded, so that tests can see the pace the program asked for.
class SimRepeatingTimers final : public RepeatingTimers {
public:
    struct Timer {
        Duration interval;
        Duration tolerance;
        TimerHandle handle;

        bool isValid() const { return !handle.isCancelled(); }
    };

    explicit SimRepeatingTimers(SimEventLoop& loop) : loop_(loop) {}

    TimerHandle scheduledTimer(Duration interval, Duration tolerance,
                               std::function<void()> tick) override {
        TimerHandle handle(std::make_shared<std::atomic<bool>>(false));
        timers.push_back({interval, tolerance, handle});
        fireAfter(interval, handle, std::move(tick));
        return handle;
    }

    // Every timer ever made, in order, with whether it still runs.
    std::vector<Timer> timers;

private:
    void fireAfter(Duration interval, const TimerHandle& handle, std::function<void()> tick) {
        loop_.postAfter(interval, [this, interval, handle, tick = std::move(tick)]() mutable {
            if (handle.isCancelled()) {
                return;
            }
            tick();
            if (!handle.isCancelled()) {
                fireAfter(interval, handle, std::move(tick));
            }
        });
    }

    SimEventLoop& loop_;
};

}  // namespace tervala::sim
