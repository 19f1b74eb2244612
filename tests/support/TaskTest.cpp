#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/sim/SimEventLoop.h"
#include "support/Detached.h"
#include "support/Sleep.h"
#include "support/Spawn.h"

using namespace std::chrono_literals;
using tervala::Task;
using tervala::sim::SimEventLoop;

namespace {

Task<int> answerAfter(std::chrono::milliseconds delay, int value) {
    co_await tervala::sleepFor(delay);
    co_return value;
}

Task<int> failing() {
    co_await tervala::sleepFor(1ms);
    throw std::runtime_error("broken");
}

TEST(Task, SpawnedTaskStartsOnALaterTurn) {
    SimEventLoop loop;
    std::vector<std::string> order;
    auto body = [&]() -> Task<> {
        order.emplace_back("task");
        co_return;
    };
    auto handle = tervala::spawn(loop, body());
    order.emplace_back("after spawn");
    EXPECT_FALSE(handle.isFinished());
    loop.runUntilIdle();
    EXPECT_EQ(order, (std::vector<std::string>{"after spawn", "task"}));
    EXPECT_TRUE(handle.isFinished());
}

TEST(Task, AwaitedTasksRunInOrderOnVirtualTime) {
    SimEventLoop loop;
    std::vector<std::pair<int, long>> seen;
    auto body = [&]() -> Task<> {
        seen.emplace_back(co_await answerAfter(300ms, 1), loop.now() / 1ms);
        seen.emplace_back(co_await answerAfter(50ms, 2), loop.now() / 1ms);
    };
    tervala::spawn(loop, body());
    loop.advance(349ms);
    EXPECT_EQ(seen.size(), 1u);
    loop.advance(1ms);
    EXPECT_EQ(seen, (std::vector<std::pair<int, long>>{{1, 300}, {2, 350}}));
}

TEST(Task, ExceptionsReachTheAwaiterAndTheHandle) {
    SimEventLoop loop;
    std::string caught;
    auto catching = [&]() -> Task<> {
        try {
            co_await failing();
        } catch (const std::runtime_error& error) {
            caught = error.what();
        }
    };
    auto throwing = []() -> Task<> { co_await failing(); };
    auto handled = tervala::spawn(loop, catching());
    auto unhandled = tervala::spawn(loop, throwing());
    loop.advance(1ms);
    EXPECT_EQ(caught, "broken");
    EXPECT_EQ(handled.error(), nullptr);
    ASSERT_TRUE(unhandled.isFinished());
    EXPECT_THROW(std::rethrow_exception(unhandled.error()), std::runtime_error);
}

TEST(Task, CancelledSleepCompletesAtOnceAndIsSeen) {
    SimEventLoop loop;
    std::optional<long> wokeAt;
    bool sawCancel = false;
    auto body = [&]() -> Task<> {
        co_await tervala::sleepFor(350ms);
        wokeAt = loop.now() / 1ms;
        sawCancel = co_await tervala::isCancelled();
    };
    auto handle = tervala::spawn(loop, body());
    loop.advance(100ms);
    handle.cancel();
    EXPECT_FALSE(wokeAt);  // cancel() itself never runs the task
    loop.runUntilIdle();
    EXPECT_EQ(wokeAt, 100);
    EXPECT_TRUE(sawCancel);
    loop.advance(1s);
    EXPECT_EQ(wokeAt, 100);
}

TEST(Task, SleepAfterCancelReturnsImmediately) {
    SimEventLoop loop;
    int sleeps = 0;
    auto body = [&]() -> Task<> {
        co_await tervala::sleepFor(1s);
        co_await tervala::sleepFor(1s);
        sleeps = 2;
    };
    auto handle = tervala::spawn(loop, body());
    loop.runUntilIdle();
    handle.cancel();
    loop.runUntilIdle();
    EXPECT_EQ(sleeps, 2);
    EXPECT_EQ(loop.now(), 0ms);
}

TEST(Task, DetachedWorkResumesOnTheMainThreadWhileTimersWait) {
    SimEventLoop loop;
    const auto mainThread = std::this_thread::get_id();
    std::thread::id workerThread;
    std::thread::id resumedOn;
    int result = 0;
    bool timerFired = false;
    loop.postAfter(5s, [&] { timerFired = true; });
    auto body = [&]() -> Task<> {
        result = co_await tervala::detached([&] {
            workerThread = std::this_thread::get_id();
            std::this_thread::sleep_for(20ms);
            return 42;
        });
        resumedOn = std::this_thread::get_id();
    };
    tervala::spawn(loop, body());
    loop.runUntilIdle();
    EXPECT_EQ(result, 42);
    EXPECT_NE(workerThread, mainThread);
    EXPECT_EQ(resumedOn, mainThread);
    EXPECT_FALSE(timerFired);
    EXPECT_EQ(loop.now(), 0ms);
}

TEST(Task, DetachedExceptionsPassThrough) {
    SimEventLoop loop;
    bool caught = false;
    auto body = [&]() -> Task<> {
        try {
            co_await tervala::detached([]() -> int { throw std::logic_error("worker"); });
        } catch (const std::logic_error&) {
            caught = true;
        }
    };
    tervala::spawn(loop, body());
    loop.runUntilIdle();
    EXPECT_TRUE(caught);
}

TEST(Task, LoopTornDownMidSleepFreesTheTask) {
    struct Tracker {
        bool* destroyed;
        ~Tracker() { *destroyed = true; }
    };
    bool destroyed = false;
    {
        SimEventLoop loop;
        auto body = [](bool* flag) -> Task<> {
            Tracker tracker{flag};
            co_await answerAfter(10s, 0);
        };
        auto handle = tervala::spawn(loop, body(&destroyed));
        loop.advance(1s);
        EXPECT_FALSE(destroyed);
        handle.cancel();  // a wake-up posted into a loop that is going away must not run
    }
    EXPECT_TRUE(destroyed);
}

}  // namespace
