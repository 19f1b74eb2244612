#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "mt/Workers.h"

namespace {

// Every part runs exactly once per task, over many tasks in a row (the workers waking from a
// spin or from sleep alike), and callers on two threads take turns rather than mixing tasks.
TEST(Workers, RunsEveryPartOnceForEachCaller) {
    for (const int threads : {1, 2, 4}) {
        SCOPED_TRACE(threads);
        mt::Workers workers(threads);
        EXPECT_EQ(workers.threads(), threads);
        const auto callerLoop = [&workers, threads](int tasks) {
            for (int task = 0; task < tasks; ++task) {
                const int parts = 1 + task % threads;
                std::vector<std::atomic<int>> runs(static_cast<size_t>(parts));
                workers.run(parts, [&runs](int part) { ++runs[static_cast<size_t>(part)]; });
                for (const auto& count : runs) {
                    ASSERT_EQ(count.load(), 1);
                }
            }
        };
        std::thread other(callerLoop, 300);
        callerLoop(300);
        other.join();
    }
}

}  // namespace
