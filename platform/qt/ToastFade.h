#pragma once

#include <functional>

#include <QObject>
#include <QVariantAnimation>

#include "support/EventLoop.h"

namespace tervala::qt {

// The toast's fade: the alpha goes from where it is to a value over a duration, each step
// handed to apply. The completion comes when the time is up, also when the fade was stopped
// meanwhile; a fade still running then ends at its value first, unless a newer one took over.
class ToastFade {
public:
    explicit ToastFade(std::function<void(double alpha)> apply);

    void animate(double from, double to, Duration duration, std::function<void()> completion);
    // Stops a running fade where it is.
    void stop() { animation_.stop(); }

private:
    std::function<void(double)> apply_;
    QObject context_;
    QVariantAnimation animation_;
    // Counts the fades asked for, so that an older one's end leaves a newer one alone.
    int fades_ = 0;
};

}  // namespace tervala::qt
