#include "mt/Workers.h"

#include <immintrin.h>

#include <algorithm>

namespace mt {

namespace {

// About 30 µs of pause instructions: longer than the gap between two products of a step, short
// enough that a finished translation leaves no thread awake.
constexpr int spinRounds = 4000;

template <class Ready>
bool spinUntil(const Ready& ready) {
    for (int round = 0; round < spinRounds; ++round) {
        if (ready()) {
            return true;
        }
        _mm_pause();
    }
    return ready();
}

}  // namespace

Workers::Workers(int threads) {
    for (int index = 1; index < threads; ++index) {
        threads_.emplace_back([this, index] { work(index); });
    }
}

Workers::~Workers() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        generation_.fetch_add(1, std::memory_order_release);
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

int Workers::defaultThreads() {
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1U, 4U));
}

void Workers::runParts(int parts, Call call, const void* context) {
    if (threads_.empty() || parts <= 1) {
        for (int part = 0; part < parts; ++part) {
            call(context, part);
        }
        return;
    }
    const std::lock_guard turn(turn_);
    {
        const std::lock_guard lock(mutex_);
        call_ = call;
        context_ = context;
        parts_ = parts;
        pending_.store(static_cast<int>(threads_.size()), std::memory_order_relaxed);
        generation_.fetch_add(1, std::memory_order_release);
    }
    wake_.notify_all();
    call(context, 0);
    const auto finished = [this] { return pending_.load(std::memory_order_acquire) == 0; };
    if (!spinUntil(finished)) {
        std::unique_lock lock(mutex_);
        done_.wait(lock, finished);
    }
}

void Workers::work(int index) {
    uint64_t seen = 0;
    for (;;) {
        const auto woken = [&] { return generation_.load(std::memory_order_acquire) != seen; };
        if (!spinUntil(woken)) {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, woken);
        }
        // What the caller wrote before raising the generation is visible after reading it.
        seen = generation_.load(std::memory_order_acquire);
        if (stopping_) {
            return;
        }
        if (index < parts_) {
            call_(context_, index);
        }
        if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            const std::lock_guard lock(mutex_);
            done_.notify_one();
        }
    }
}

}  // namespace mt
