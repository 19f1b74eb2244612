#pragma once

#include <coroutine>
#include <memory>
#include <utility>

#include "support/EventLoop.h"
#include "support/TaskContext.h"

namespace tervala {

// Suspends the task for a while on the loop's monotonic clock. Cancelling the task ends the
// sleep early and counts as completion; ask `co_await isCancelled()` afterwards where it matters.
class SleepFor {
public:
    explicit SleepFor(Duration delay) : delay_(delay) {}
    SleepFor(const SleepFor&) = delete;
    SleepFor& operator=(const SleepFor&) = delete;
    ~SleepFor() { finish(); }

    bool await_ready() const noexcept { return false; }

    template <class Promise>
    bool await_suspend(std::coroutine_handle<Promise> awaiter) {
        const TaskContext& context = awaiter.promise().context;
        if (context.cancellation->isCancelled()) {
            return false;
        }
        cancellation_ = context.cancellation;
        state_ = std::make_shared<State>();
        state_->awaiter = awaiter;
        std::weak_ptr<State> weak = state_;
        state_->timer = context.loop->postAfter(delay_, [weak] { wake(weak); });
        cancellation_->setWake([weak, loop = context.loop] { loop->post([weak] { wake(weak); }); });
        return true;
    }

    void await_resume() { finish(); }

private:
    struct State {
        std::coroutine_handle<> awaiter;
        TimerHandle timer;
    };

    static void wake(const std::weak_ptr<State>& weak) {
        if (auto state = weak.lock(); state && state->awaiter) {
            state->timer.cancel();
            std::exchange(state->awaiter, {}).resume();
        }
    }

    // Drops the wake-up hooks whether the sleep ended or its frame is being destroyed.
    void finish() {
        if (cancellation_) {
            cancellation_->clearWake();
            cancellation_.reset();
        }
        if (state_) {
            state_->timer.cancel();
            state_.reset();
        }
    }

    Duration delay_;
    std::shared_ptr<Cancellation> cancellation_;
    std::shared_ptr<State> state_;
};

inline SleepFor sleepFor(Duration delay) {
    return SleepFor(delay);
}

// `co_await isCancelled()` tells whether the running task has been cancelled.
struct IsCancelled {
    bool await_ready() const noexcept { return false; }
    template <class Promise>
    bool await_suspend(std::coroutine_handle<Promise> awaiter) noexcept {
        cancelled = awaiter.promise().context.cancellation->isCancelled();
        return false;
    }
    bool await_resume() const noexcept { return cancelled; }
    bool cancelled = false;
};

inline IsCancelled isCancelled() {
    return {};
}

// `co_await currentLoop()` gives the loop the running task resumes on.
struct CurrentLoop {
    bool await_ready() const noexcept { return false; }
    template <class Promise>
    bool await_suspend(std::coroutine_handle<Promise> awaiter) noexcept {
        loop = awaiter.promise().context.loop;
        return false;
    }
    EventLoop& await_resume() const noexcept { return *loop; }
    EventLoop* loop = nullptr;
};

inline CurrentLoop currentLoop() {
    return {};
}

}  // namespace tervala
