#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace tervala {

using Duration = std::chrono::nanoseconds;
using WallTime = std::chrono::system_clock::time_point;

// A unit of work queued for later that can still be called off.
class TimerHandle {
public:
    TimerHandle() = default;
    explicit TimerHandle(std::shared_ptr<std::atomic<bool>> cancelled)
        : cancelled_(std::move(cancelled)) {}

    void cancel() const {
        if (cancelled_) {
            cancelled_->store(true);
        }
    }
    bool isCancelled() const { return cancelled_ && cancelled_->load(); }

private:
    std::shared_ptr<std::atomic<bool>> cancelled_;
};

// The main thread's event loop. Everything of the system runs on it; other threads only post.
class EventLoop {
public:
    virtual ~EventLoop() = default;

    // Thread-safe: queues fn to run on the main thread on a later turn.
    virtual void post(std::function<void()> fn) = 0;
    // Main thread: runs fn once the monotonic clock has moved on by at least delay.
    virtual TimerHandle postAfter(Duration delay, std::function<void()> fn) = 0;

    // The monotonic clock, counted from an arbitrary start.
    virtual Duration now() const = 0;
    virtual WallTime wallNow() const = 0;

    // Thread-safe: work on another thread that will post back is outstanding, so a loop that
    // runs until idle must wait for it rather than call itself done.
    virtual void beginBackgroundWork() = 0;
    virtual void endBackgroundWork() = 0;
};

}  // namespace tervala
