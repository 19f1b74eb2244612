#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace mt {

// A few threads that share one product's work with the caller. After a task they spin for some
// tens of microseconds, because a decoder step's next product follows within a few, and then
// block on a condition variable: an idle engine costs no CPU. One task runs at a time; callers
// on other threads wait their turn.
class Workers {
public:
    // threads counts the caller too, so 1 starts no thread at all.
    explicit Workers(int threads);
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;
    ~Workers();

    int threads() const { return static_cast<int>(threads_.size()) + 1; }

    // Calls task(part) for every part in [0, parts), parts ≤ threads(), the caller taking part 0,
    // and returns when all have returned. task must not throw.
    template <class Task>
    void run(int parts, const Task& task) {
        runParts(parts, [](const void* context, int part) {
            (*static_cast<const Task*>(context))(part);
        }, &task);
    }

    // The default thread count: the cores there are, at most four.
    static int defaultThreads();

private:
    using Call = void (*)(const void* context, int part);

    void runParts(int parts, Call call, const void* context);
    void work(int index);

    std::mutex turn_;  // held by the caller whose task runs
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::atomic<uint64_t> generation_{0};
    std::atomic<int> pending_{0};
    Call call_ = nullptr;
    const void* context_ = nullptr;
    int parts_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace mt
