/*
 * Exercises the simulated event loop, whose clock moves when a test advances it or runs it up to a
 * predicate. Callbacks read their own due time from now(), and wallNow() moves by the same amount.
 * Work from a real thread is waited for when it stands between beginBackgroundWork and
 * endBackgroundWork.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/sim/SimEventLoop.h"

using namespace std::chrono_literals;
using tervala::sim::SimEventLoop;

namespace {

TEST(SimEventLoop, TimersRunAtTheirOwnTimeInOrder) {
    SimEventLoop loop;
    std::vector<std::pair<char, long>> fired;
    loop.postAfter(30ms, [&] { fired.emplace_back('b', loop.now() / 1ms); });
    loop.postAfter(10ms, [&] { fired.emplace_back('a', loop.now() / 1ms); });
    loop.postAfter(30ms, [&] { fired.emplace_back('c', loop.now() / 1ms); });
    auto cancelled = loop.postAfter(20ms, [&] { fired.emplace_back('x', loop.now() / 1ms); });
    cancelled.cancel();
    loop.advance(100ms);
    // Two timers share 30ms, so posting order decides: b before c.
    EXPECT_EQ(fired, (std::vector<std::pair<char, long>>{{'a', 10}, {'b', 30}, {'c', 30}}));
    EXPECT_EQ(loop.now(), 100ms);
}

TEST(SimEventLoop, PostsFromOtherThreadsAreWaitedFor) {
    SimEventLoop loop;
    bool ran = false;
    // Announced before the thread starts; otherwise runUntilIdle could find nothing pending and
    // return before the worker has posted.
    loop.beginBackgroundWork();
    std::thread worker([&] {
        std::this_thread::sleep_for(10ms);
        loop.post([&] { ran = true; });
        loop.endBackgroundWork();
    });
    loop.runUntilIdle();
    worker.join();
    EXPECT_TRUE(ran);
}

TEST(SimEventLoop, RunUntilStopsAtThePredicateOrTheLimit) {
    SimEventLoop loop;
    bool flag = false;
    loop.postAfter(40ms, [&] { flag = true; });
    EXPECT_TRUE(loop.runUntil([&] { return flag; }, 1s));
    EXPECT_EQ(loop.now(), 40ms);
    // The limit counts from the current time: 40ms + 250ms = 290ms.
    EXPECT_FALSE(loop.runUntil([] { return false; }, 250ms));
    EXPECT_EQ(loop.now(), 290ms);
}

TEST(SimEventLoop, WallClockFollowsVirtualTime) {
    SimEventLoop loop;
    const auto start = loop.wallNow();
    loop.advance(1500ms);
    EXPECT_EQ(loop.wallNow() - start, 1500ms);
}

}  // namespace
