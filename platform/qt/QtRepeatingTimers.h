#pragma once

#include <memory>

#include <QObject>

#include "platform/RepeatingTimers.h"

namespace tervala::qt {

// Repeating timers on Qt's loop. A tolerance of a tenth of the interval or more lets Qt group
// the wake-ups (a coarse timer); a cancelled timer stops at its next tick.
class QtRepeatingTimers final : public RepeatingTimers {
public:
    QtRepeatingTimers() : owner_(std::make_unique<QObject>()) {}

    TimerHandle scheduledTimer(Duration interval, Duration tolerance,
                               std::function<void()> tick) override;

private:
    std::unique_ptr<QObject> owner_;
};

}  // namespace tervala::qt
