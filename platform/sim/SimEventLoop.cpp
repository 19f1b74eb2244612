#include "platform/sim/SimEventLoop.h"

#include "support/Spawn.h"

namespace tervala::sim {

SimEventLoop::~SimEventLoop() {
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return backgroundWork_ == 0; });
        ready_.clear();
    }
    destroyPendingTasks(*this);
    std::lock_guard lock(mutex_);
    ready_.clear();
    timers_.clear();
}

void SimEventLoop::post(std::function<void()> fn) {
    {
        std::lock_guard lock(mutex_);
        ready_.push_back(std::move(fn));
    }
    changed_.notify_all();
}

TimerHandle SimEventLoop::postAfter(Duration delay, std::function<void()> fn) {
    TimerHandle handle(std::make_shared<std::atomic<bool>>(false));
    TimerKey key{now() + std::max(delay, Duration{0}), nextSequence_++};
    timers_.emplace(key, Timer{std::move(fn), handle});
    return handle;
}

Duration SimEventLoop::now() const {
    return Duration(now_.load());
}

WallTime SimEventLoop::wallNow() const {
    return WallTime(std::chrono::duration_cast<WallTime::duration>(wallEpoch + now()));
}

void SimEventLoop::beginBackgroundWork() {
    std::lock_guard lock(mutex_);
    ++backgroundWork_;
}

void SimEventLoop::endBackgroundWork() {
    {
        std::lock_guard lock(mutex_);
        --backgroundWork_;
    }
    changed_.notify_all();
}

bool SimEventLoop::runOneReady() {
    std::function<void()> fn;
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !ready_.empty() || backgroundWork_ == 0; });
        if (ready_.empty()) {
            return false;
        }
        fn = std::move(ready_.front());
        ready_.pop_front();
    }
    fn();
    return true;
}

void SimEventLoop::runUntilIdle() {
    for (;;) {
        while (runOneReady()) {
        }
        auto due = timers_.begin();
        if (due == timers_.end() || due->first.first > now()) {
            return;
        }
        Timer timer = std::move(due->second);
        timers_.erase(due);
        if (!timer.handle.isCancelled()) {
            timer.fn();
        }
    }
}

std::optional<Duration> SimEventLoop::nextTimer() const {
    for (const auto& [key, timer] : timers_) {
        if (!timer.handle.isCancelled()) {
            return key.first;
        }
    }
    return std::nullopt;
}

void SimEventLoop::advance(Duration delay) {
    runUntil([] { return false; }, delay);
}

void SimEventLoop::stall(Duration delay) {
    now_ = (now() + std::max(delay, Duration{0})).count();
}

bool SimEventLoop::runUntil(const std::function<bool()>& predicate, Duration limit) {
    const Duration target = now() + limit;
    runUntilIdle();
    while (!predicate()) {
        auto next = nextTimer();
        if (!next || *next > target) {
            // A stall may have carried the clock past the target already.
            now_ = std::max(now(), target).count();
            runUntilIdle();
            return predicate();
        }
        now_ = std::max(now(), *next).count();
        runUntilIdle();
    }
    return true;
}

}  // namespace tervala::sim
