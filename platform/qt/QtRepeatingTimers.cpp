#include "platform/qt/QtRepeatingTimers.h"

#include <QTimer>

namespace tervala::qt {

TimerHandle QtRepeatingTimers::scheduledTimer(Duration interval, Duration tolerance,
                                              std::function<void()> tick) {
    TimerHandle handle(std::make_shared<std::atomic<bool>>(false));
    auto* timer = new QTimer(owner_.get());
    timer->setTimerType(tolerance * 10 >= interval ? Qt::CoarseTimer : Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, handle, tick = std::move(tick)] {
        if (!handle.isCancelled()) {
            tick();
        }
        // The tick itself may have cancelled it.
        if (handle.isCancelled()) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(std::chrono::ceil<std::chrono::milliseconds>(interval));
    return handle;
}

}  // namespace tervala::qt
