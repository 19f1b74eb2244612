#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace mt {

// A few threads that share one task's parts with the caller. Parts are claimed one at a time by
// whichever thread is free, the caller included, so a thread the system has descheduled delays
// nobody: the others take its parts. After a task the threads spin for some tens of
// microseconds, because a decoder step's next product follows within a few, and then block on a
// condition variable, so an idle engine costs no CPU. One task runs at a time; callers on other
// threads wait their turn.
class Workers {
public:
    // threads counts the caller too, so 1 starts no thread at all.
    explicit Workers(int threads);
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;
    ~Workers();

    int threads() const { return static_cast<int>(threads_.size()) + 1; }

    // Calls task(part) once for every part in [0, parts), on any of the threads, and returns when
    // all have returned. task must not throw.
    template <class Task>
    void run(int parts, const Task& task) {
        runParts(
            parts,
            [](const void* context, int part) { (*static_cast<const Task*>(context))(part); },
            &task);
    }

    // The default thread count: the cores there are, at most four.
    static int defaultThreads();

private:
    using Call = void (*)(const void* context, int part);

    void runParts(int parts, Call call, const void* context);
    // Runs parts of the task published as `generation` while any are left unclaimed.
    void claimParts(uint32_t generation);
    void work();

    std::mutex turn_;  // held by the caller whose task runs
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    // The task's generation in the high half and the next unclaimed part in the low half, so a
    // thread that wakes late can never claim a part of a later task.
    std::atomic<uint64_t> claim_{0};
    std::atomic<uint32_t> generation_{0};
    std::atomic<int> finished_{0};
    // The published task; atomics because a late thread may read them while the next is written
    // (it then fails to claim and drops what it read).
    std::atomic<Call> call_{nullptr};
    std::atomic<const void*> context_{nullptr};
    std::atomic<int> parts_{0};
    std::atomic<bool> stopping_{false};
    std::vector<std::thread> threads_;
};

}  // namespace mt
