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

constexpr uint64_t claimOf(uint32_t generation, uint32_t part) {
    return (uint64_t{generation} << 32U) | part;
}

}  // namespace

Workers::Workers(int threads) {
    for (int index = 1; index < threads; ++index) {
        threads_.emplace_back([this] { work(); });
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
    uint32_t generation = 0;
    {
        const std::lock_guard lock(mutex_);
        generation = generation_.load(std::memory_order_relaxed) + 1;
        call_.store(call, std::memory_order_relaxed);
        context_.store(context, std::memory_order_relaxed);
        parts_.store(parts, std::memory_order_relaxed);
        finished_.store(0, std::memory_order_relaxed);
        claim_.store(claimOf(generation, 0), std::memory_order_release);
        generation_.store(generation, std::memory_order_release);
    }
    wake_.notify_all();
    claimParts(generation);
    const auto finished = [this, parts] {
        return finished_.load(std::memory_order_acquire) == parts;
    };
    if (!spinUntil(finished)) {
        std::unique_lock lock(mutex_);
        done_.wait(lock, finished);
    }
}

void Workers::claimParts(uint32_t generation) {
    for (;;) {
        uint64_t claim = claim_.load(std::memory_order_acquire);
        const Call call = call_.load(std::memory_order_relaxed);
        const void* context = context_.load(std::memory_order_relaxed);
        const int parts = parts_.load(std::memory_order_relaxed);
        const auto part = static_cast<uint32_t>(claim);
        if (claim >> 32U != generation || part >= static_cast<uint32_t>(parts)) {
            return;
        }
        // An unclaimed part keeps the task, and so what was just read, from being replaced.
        if (!claim_.compare_exchange_weak(claim, claim + 1, std::memory_order_acq_rel)) {
            continue;
        }
        call(context, static_cast<int>(part));
        if (finished_.fetch_add(1, std::memory_order_acq_rel) + 1 == parts) {
            const std::lock_guard lock(mutex_);
            done_.notify_one();
        }
    }
}

void Workers::work() {
    uint32_t seen = 0;
    for (;;) {
        const auto woken = [&] { return generation_.load(std::memory_order_acquire) != seen; };
        if (!spinUntil(woken)) {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, woken);
        }
        seen = generation_.load(std::memory_order_acquire);
        if (stopping_.load(std::memory_order_acquire)) {
            return;
        }
        claimParts(seen);
    }
}

}  // namespace mt
