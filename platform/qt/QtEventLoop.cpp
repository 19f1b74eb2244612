#include "platform/qt/QtEventLoop.h"

#include <QMetaObject>
#include <QObject>
#include <QTimer>

#include "support/Spawn.h"

namespace tervala::qt {

QtEventLoop::QtEventLoop()
    : context_(std::make_unique<QObject>()), start_(std::chrono::steady_clock::now()) {}

QtEventLoop::~QtEventLoop() {
    {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return backgroundWork_ == 0; });
    }
    destroyPendingTasks(*this);
    // Deleting the context drops its queued calls and its timers unrun.
    context_.reset();
}

void QtEventLoop::post(std::function<void()> fn) {
    QMetaObject::invokeMethod(context_.get(), std::move(fn), Qt::QueuedConnection);
}

TimerHandle QtEventLoop::postAfter(Duration delay, std::function<void()> fn) {
    TimerHandle handle(std::make_shared<std::atomic<bool>>(false));
    auto* timer = new QTimer(context_.get());
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, context_.get(), [timer, handle, fn = std::move(fn)] {
        timer->deleteLater();
        if (!handle.isCancelled()) {
            fn();
        }
    });
    // Rounded up, so that the clock has moved on by at least the delay when fn runs.
    const auto milliseconds =
        std::chrono::ceil<std::chrono::milliseconds>(std::max(delay, Duration{0}));
    timer->start(milliseconds);
    return handle;
}

Duration QtEventLoop::now() const {
    return std::chrono::steady_clock::now() - start_;
}

WallTime QtEventLoop::wallNow() const {
    return std::chrono::system_clock::now();
}

void QtEventLoop::beginBackgroundWork() {
    std::lock_guard lock(mutex_);
    ++backgroundWork_;
}

void QtEventLoop::endBackgroundWork() {
    {
        std::lock_guard lock(mutex_);
        --backgroundWork_;
    }
    idle_.notify_all();
}

}  // namespace tervala::qt
