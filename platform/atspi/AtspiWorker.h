#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace tervala::atspi {

// The one thread that speaks to libatspi, which is not thread-safe, on a GLib context of its
// own so that it never runs inside the toolkit's loop. libatspi is set up once a process and
// cannot be set up again, so there is one worker for the life of the program. A caller waits for
// its job at most a deadline; a job still running past its deadline (an application that does not
// answer) makes the worker busy, and every call until it is done gives up at once instead of
// queueing behind it.
class AtspiWorker {
public:
    using Clock = std::chrono::steady_clock;

    static std::shared_ptr<AtspiWorker> shared();
    ~AtspiWorker();
    AtspiWorker(const AtspiWorker&) = delete;
    AtspiWorker& operator=(const AtspiWorker&) = delete;

    // Runs job on the worker; absent when it did not end by the deadline or the worker is busy.
    // The job owns what it uses, since it may still run after its caller gave up.
    template <class T>
    std::optional<T> call(std::function<T()> job, Clock::duration deadline) {
        auto result = std::make_shared<Result<T>>();
        const bool queued = enqueue(
            [job = std::move(job), result] {
                T value = job();
                std::lock_guard lock(result->lock);
                result->value = std::move(value);
            },
            true);
        if (!queued || !waitForDone(deadline)) {
            return std::nullopt;
        }
        std::lock_guard lock(result->lock);
        return std::move(result->value);
    }

    // Runs job on the worker without waiting (letting go of references).
    void post(std::function<void()> job) { enqueue(std::move(job), false); }

    // Whether libatspi could be set up (an accessibility bus answered).
    bool isReady() const { return ready_; }

private:
    AtspiWorker();

    template <class T>
    struct Result {
        std::mutex lock;
        std::optional<T> value;
    };

    bool enqueue(std::function<void()> job, bool waited);
    bool waitForDone(Clock::duration deadline);
    void work();

    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> jobs_;
    // The waited-for job in the queue or running, and whether its caller gave up on it.
    bool waitedPending_ = false;
    bool busy_ = false;
    bool stopping_ = false;
    bool ready_ = false;
    bool started_ = false;
    std::thread thread_;
};

}  // namespace tervala::atspi
