#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "support/EventLoop.h"

namespace tervala::sim {

// The main loop on virtual time: nothing happens until a test or scenario moves the clock,
// so waits of seconds cost nothing and every time can be asserted exactly.
class SimEventLoop final : public EventLoop {
public:
    // The wall clock starts at this moment so that reports are the same on every machine.
    static constexpr std::chrono::seconds wallEpoch{1'800'000'000};

    SimEventLoop() = default;
    SimEventLoop(const SimEventLoop&) = delete;
    SimEventLoop& operator=(const SimEventLoop&) = delete;
    ~SimEventLoop() override;

    void post(std::function<void()> fn) override;
    TimerHandle postAfter(Duration delay, std::function<void()> fn) override;
    Duration now() const override;
    WallTime wallNow() const override;
    void beginBackgroundWork() override;
    void endBackgroundWork() override;

    // Runs everything due now, waiting for background work that will post back.
    void runUntilIdle();
    // Moves the clock forward by delay, running each timer at its own time.
    void advance(Duration delay);
    // Advances until predicate holds or limit has passed; tells whether it held.
    bool runUntil(const std::function<bool()>& predicate, Duration limit);
    // The main thread is held up for delay inside a synchronous call: the clock moves on and
    // nothing runs meanwhile; timers that fell due run late, once the loop turns again.
    void stall(Duration delay);
    // The time of the earliest pending timer, if any.
    std::optional<Duration> nextTimer() const;

private:
    struct Timer {
        std::function<void()> fn;
        TimerHandle handle;
    };
    using TimerKey = std::pair<Duration, std::uint64_t>;

    bool runOneReady();

    mutable std::mutex mutex_;  // post() and background work come from other threads
    std::condition_variable changed_;
    std::deque<std::function<void()>> ready_;
    int backgroundWork_ = 0;

    std::map<TimerKey, Timer> timers_;
    std::uint64_t nextSequence_ = 0;
    // Read by log sinks on worker threads, moved only by the main thread.
    std::atomic<Duration::rep> now_{0};
};

}  // namespace tervala::sim
