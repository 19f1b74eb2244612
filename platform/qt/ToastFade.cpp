#include "platform/qt/ToastFade.h"

#include <QTimer>

namespace tervala::qt {

ToastFade::ToastFade(std::function<void(double alpha)> apply) : apply_(std::move(apply)) {
    QObject::connect(&animation_, &QVariantAnimation::valueChanged, &context_,
                     [this](const QVariant& value) { apply_(value.toDouble()); });
}

void ToastFade::animate(double from, double to, Duration duration,
                        std::function<void()> completion) {
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(duration);
    animation_.stop();
    animation_.setStartValue(from);
    animation_.setEndValue(to);
    animation_.setDuration(static_cast<int>(milliseconds.count()));
    animation_.start();
    const int fade = ++fades_;
    QTimer::singleShot(
        milliseconds, &context_, [this, fade, to, completion = std::move(completion)] {
            if (fade == fades_ && animation_.state() == QAbstractAnimation::Running) {
                animation_.stop();
                apply_(to);
            }
            if (completion) {
                completion();
            }
        });
}

}  // namespace tervala::qt
