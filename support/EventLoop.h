#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <set>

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
// It is a port (the sim's virtual-time loop, a toolkit's loop), kept on the ground floor because
// the tasks are built on it.
//
// A backend's duties beyond the calls below: fn runs on the main thread, posts in the order
// they were made, timers no earlier than their delay; and when the loop goes away, once its
// background work has ended and before it drops its queues, its destructor calls
// destroyPendingTasks(*this) (Spawn.h), so that the frames of tasks still suspended on it are
// freed and a run may end halfway.
class EventLoop {
public:
    EventLoop() = default;
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;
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

    // Main thread: the frames of the tasks spawned on this loop that have not finished, kept by
    // spawn() so that destroyPendingTasks() can free them.
    std::set<void*>& suspendedTasks() { return suspendedTasks_; }

private:
    std::set<void*> suspendedTasks_;
};

}  // namespace tervala
