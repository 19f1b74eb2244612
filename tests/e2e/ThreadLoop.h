#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "support/EventLoop.h"

namespace tervala::testing {

// A main loop on real time for the tests on a real desktop: the test's own thread runs what
// other threads post, until a condition holds or a deadline passes. Timers are not needed here.
class ThreadLoop final : public EventLoop {
public:
    void post(std::function<void()> fn) override {
        {
            std::lock_guard lock(lock_);
            posted_.push_back(std::move(fn));
        }
        changed_.notify_all();
    }
    TimerHandle postAfter(Duration /*delay*/, std::function<void()> /*fn*/) override { return {}; }
    Duration now() const override { return std::chrono::steady_clock::now().time_since_epoch(); }
    WallTime wallNow() const override { return std::chrono::system_clock::now(); }
    void beginBackgroundWork() override {}
    void endBackgroundWork() override {}

    // Runs posted work until done() holds; false when the deadline passed first.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (!done()) {
            std::unique_lock lock(lock_);
            if (!changed_.wait_until(lock, end, [this] { return !posted_.empty(); })) {
                return done();
            }
            std::function<void()> fn = std::move(posted_.front());
            posted_.pop_front();
            lock.unlock();
            fn();
        }
        return true;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> posted_;
};

}  // namespace tervala::testing
