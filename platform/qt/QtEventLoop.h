#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

#include "support/EventLoop.h"

class QObject;

namespace tervala::qt {

// The main loop on Qt's own event loop and the real clocks. Made and destroyed on the main
// thread, after the application object and before it goes.
class QtEventLoop final : public EventLoop {
public:
    QtEventLoop();
    QtEventLoop(const QtEventLoop&) = delete;
    QtEventLoop& operator=(const QtEventLoop&) = delete;
    // Waits for background work, frees the tasks still suspended on the loop and drops what
    // was queued for it.
    ~QtEventLoop() override;

    void post(std::function<void()> fn) override;
    TimerHandle postAfter(Duration delay, std::function<void()> fn) override;
    Duration now() const override;
    WallTime wallNow() const override;
    void beginBackgroundWork() override;
    void endBackgroundWork() override;

private:
    // Receives the queued calls and owns the timers, so that both go with the loop.
    std::unique_ptr<QObject> context_;
    std::chrono::steady_clock::time_point start_;

    std::mutex mutex_;  // the background-work count is changed from worker threads
    std::condition_variable idle_;
    int backgroundWork_ = 0;
};

}  // namespace tervala::qt
