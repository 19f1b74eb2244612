#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "QtTestLoop.h"
#include "Tervala/support/Sleep.h"
#include "Tervala/support/Spawn.h"
#include "platform/qt/QtEventLoop.h"
#include "platform/sim/SimEventLoop.h"

using namespace std::chrono_literals;

namespace {

// What the contract needs of a loop under test: the loop itself, a way to run it until
// something holds, and its end.
struct SimLoopDriver {
    std::unique_ptr<tervala::sim::SimEventLoop> loop =
        std::make_unique<tervala::sim::SimEventLoop>();
    bool runUntil(const std::function<bool()>& predicate, tervala::Duration limit) {
        return loop->runUntil(predicate, limit);
    }
};

struct QtLoopDriver {
    std::unique_ptr<tervala::qt::QtEventLoop> loop = std::make_unique<tervala::qt::QtEventLoop>();
    bool runUntil(const std::function<bool()>& predicate, tervala::Duration limit) {
        return tervala::testing::runQtUntil(predicate,
                                            std::chrono::ceil<std::chrono::milliseconds>(limit));
    }
};

template <class Driver>
class EventLoopContract : public ::testing::Test {
protected:
    Driver driver;
    tervala::EventLoop& loop() { return *driver.loop; }
};

using Loops = ::testing::Types<SimLoopDriver, QtLoopDriver>;
TYPED_TEST_SUITE(EventLoopContract, Loops);

TYPED_TEST(EventLoopContract, PostsRunLaterInTheOrderTheyCame) {
    std::vector<int> ran;
    for (int i = 0; i < 5; ++i) {
        this->loop().post([&ran, i] { ran.push_back(i); });
    }
    EXPECT_TRUE(ran.empty());
    EXPECT_TRUE(this->driver.runUntil([&] { return ran.size() == 5; }, 1s));
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4}));
}

TYPED_TEST(EventLoopContract, TimersRunNoEarlierThanTheirDelayInOrderUnlessCancelled) {
    auto& loop = this->loop();
    const auto start = loop.now();
    std::vector<std::pair<char, tervala::Duration>> fired;
    const auto record = [&](char name) {
        return [&, name] { fired.emplace_back(name, loop.now() - start); };
    };
    loop.postAfter(30ms, record('b'));
    loop.postAfter(10ms, record('a'));
    loop.postAfter(30ms, record('c'));
    loop.postAfter(-5ms, record('0'));
    loop.postAfter(20ms, record('x')).cancel();
    EXPECT_TRUE(this->driver.runUntil([&] { return fired.size() == 4; }, 2s));
    // The cancelled one would have run by now, before the last.
    EXPECT_FALSE(this->driver.runUntil([&] { return fired.size() > 4; }, 20ms));
    ASSERT_EQ(fired.size(), 4U);
    EXPECT_EQ(std::string({fired[0].first, fired[1].first, fired[2].first, fired[3].first}),
              "0abc");
    EXPECT_GE(fired[1].second, 10ms);
    EXPECT_GE(fired[2].second, 30ms);
    EXPECT_GE(fired[3].second, 30ms);
}

TYPED_TEST(EventLoopContract, PostsFromManyThreadsAllArriveOnTheMainThread) {
    constexpr int threads = 4;
    constexpr int postsEach = 250;
    const auto mainThread = std::this_thread::get_id();
    int arrived = 0;
    std::atomic<int> offMain = 0;
    this->loop().beginBackgroundWork();
    std::vector<std::thread> workers;
    workers.reserve(threads);
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (int i = 0; i < postsEach; ++i) {
                this->loop().post([&] {
                    ++arrived;
                    offMain += std::this_thread::get_id() != mainThread ? 1 : 0;
                });
            }
        });
    }
    for (auto& worker : workers) {
        worker.join();
    }
    this->loop().endBackgroundWork();
    EXPECT_TRUE(this->driver.runUntil([&] { return arrived == threads * postsEach; }, 5s));
    EXPECT_EQ(offMain, 0);
}

TYPED_TEST(EventLoopContract, BothClocksMoveOnTogether) {
    auto& loop = this->loop();
    const auto monotonicStart = loop.now();
    const auto wallStart = loop.wallNow();
    bool done = false;
    loop.postAfter(40ms, [&] { done = true; });
    ASSERT_TRUE(this->driver.runUntil([&] { return done; }, 2s));
    EXPECT_GE(loop.now() - monotonicStart, 40ms);
    EXPECT_GE(loop.wallNow() - wallStart, 39ms);
}

// Marks its owner's end, so a test can see a frame freed.
struct Witness {
    std::shared_ptr<bool> freed;
    ~Witness() { *freed = true; }
};

tervala::Task<void> sleepForever(std::shared_ptr<bool> freed, bool& started) {
    Witness witness{std::move(freed)};
    started = true;
    co_await tervala::sleepFor(std::chrono::hours(1));
}

TYPED_TEST(EventLoopContract, ALoopThatGoesFreesTheTasksSuspendedOnIt) {
    auto freed = std::make_shared<bool>(false);
    bool started = false;
    tervala::spawn(this->loop(), sleepForever(freed, started));
    ASSERT_TRUE(this->driver.runUntil([&] { return started; }, 1s));
    EXPECT_FALSE(*freed);
    this->driver.loop.reset();
    EXPECT_TRUE(*freed);
}

TYPED_TEST(EventLoopContract, WorkQueuedForALoopThatWentNeverRuns) {
    bool ran = false;
    this->loop().post([&] { ran = true; });
    this->loop().postAfter(0ms, [&] { ran = true; });
    this->driver.loop.reset();
    // A fresh loop turns; nothing of the old one may reach it.
    this->driver.loop = std::make_unique<typename decltype(this->driver.loop)::element_type>();
    bool turned = false;
    this->loop().post([&] { turned = true; });
    EXPECT_TRUE(this->driver.runUntil([&] { return turned; }, 1s));
    EXPECT_FALSE(ran);
}

}  // namespace
