// What every implementation of the main-loop port promises. Each test binary that holds an
// implementation instantiates the suite with a backend of its own (EventLoopContractTest.cpp for
// the simulated loop, a toolkit's tests for its loop).
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/EventLoop.h"
#include "support/Sleep.h"
#include "support/Spawn.h"
#include "testing/CaseName.h"

namespace tervala::testing {

using namespace std::chrono_literals;

// One implementation under the contract: its loop, a way to turn it, and its end.
class EventLoopBackend {
public:
    virtual ~EventLoopBackend() = default;
    virtual EventLoop& loop() = 0;
    // Turns the loop until predicate holds or limit has passed; tells whether it held.
    virtual bool runUntil(const std::function<bool()>& predicate, Duration limit) = 0;
    // The loop goes away.
    virtual void end() = 0;
};

struct BackendCase {
    const char* name;
    std::unique_ptr<EventLoopBackend> (*make)();
};

template <class Backend>
std::unique_ptr<EventLoopBackend> make() {
    return std::make_unique<Backend>();
}

class EventLoopContract : public ::testing::TestWithParam<BackendCase> {
protected:
    EventLoop& loop() { return backend->loop(); }
    bool runUntil(const std::function<bool()>& predicate, Duration limit = 10s) {
        return backend->runUntil(predicate, limit);
    }

    std::unique_ptr<EventLoopBackend> backend = GetParam().make();
};

TEST_P(EventLoopContract, PostsRunOnALaterTurnInTheOrderMade) {
    std::vector<int> ran;
    for (int i = 0; i < 3; ++i) {
        loop().post([&ran, i] { ran.push_back(i); });
    }
    EXPECT_TRUE(ran.empty());
    EXPECT_TRUE(runUntil([&] { return ran.size() == 3; }));
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
}

TEST_P(EventLoopContract, PostsFromOtherThreadsRunOnTheMainThread) {
    const std::thread::id main = std::this_thread::get_id();
    std::atomic<int> ranOnMain = 0;
    loop().beginBackgroundWork();
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i) {
            loop().post([&] { ranOnMain += std::this_thread::get_id() == main ? 1 : 0; });
        }
        loop().endBackgroundWork();
    });
    EXPECT_TRUE(runUntil([&] { return ranOnMain == 100; }));
    worker.join();
}

TEST_P(EventLoopContract, TimersRunNoEarlierThanTheirDelayEarliestFirstUnlessCancelled) {
    const Duration start = loop().now();
    std::vector<std::pair<char, Duration>> fired;
    auto fire = [&](char name) { return [&, name] { fired.emplace_back(name, loop().now()); }; };
    loop().postAfter(60ms, fire('b'));
    loop().postAfter(20ms, fire('a'));
    loop().postAfter(40ms, fire('x')).cancel();
    EXPECT_TRUE(runUntil([&] { return fired.size() == 2; }));
    runUntil([] { return false; }, 30ms);
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_EQ(fired[0].first, 'a');
    EXPECT_GE(fired[0].second - start, 20ms);
    EXPECT_EQ(fired[1].first, 'b');
    EXPECT_GE(fired[1].second - start, 60ms);
}

TEST_P(EventLoopContract, ALoopThatGoesAwayFreesTheTasksSuspendedOnIt) {
    auto freed = std::make_shared<bool>(false);
    struct Guard {
        std::shared_ptr<bool> freed;
        ~Guard() { *freed = true; }
    };
    bool suspended = false;
    auto waitForever = [](std::shared_ptr<bool> flag, bool& started) -> Task<void> {
        const Guard guard{std::move(flag)};
        started = true;
        co_await sleepFor(std::chrono::hours(24));
    };
    spawn(loop(), waitForever(freed, suspended));
    EXPECT_TRUE(runUntil([&] { return suspended; }));
    EXPECT_FALSE(*freed);
    backend->end();
    EXPECT_TRUE(*freed);
}

TEST_P(EventLoopContract, BothClocksMoveOnTogether) {
    const Duration monotonicStart = loop().now();
    const WallTime wallStart = loop().wallNow();
    bool done = false;
    loop().postAfter(40ms, [&] { done = true; });
    ASSERT_TRUE(runUntil([&] { return done; }));
    EXPECT_GE(loop().now() - monotonicStart, 40ms);
    EXPECT_GE(loop().wallNow() - wallStart, 39ms);
}

TEST_P(EventLoopContract, WorkQueuedForALoopThatWentAwayNeverRuns) {
    bool ran = false;
    loop().post([&] { ran = true; });
    loop().postAfter(0ms, [&] { ran = true; });
    backend->end();
    // A fresh loop turns; nothing of the old one may reach it.
    backend = GetParam().make();
    bool turned = false;
    loop().post([&] { turned = true; });
    EXPECT_TRUE(runUntil([&] { return turned; }));
    EXPECT_FALSE(ran);
}

}  // namespace tervala::testing
