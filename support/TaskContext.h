#pragma once

#include <functional>
#include <memory>

namespace tervala {

class EventLoop;

// Cancellation of one spawned task and of every task it awaits. Main thread only.
class Cancellation {
public:
    bool isCancelled() const { return cancelled_; }

    void cancel() {
        cancelled_ = true;
        if (wake_) {
            auto wake = std::move(wake_);
            wake_ = nullptr;
            wake();
        }
    }

    // A suspended wait that should end early on cancellation leaves its wake-up here.
    void setWake(std::function<void()> wake) { wake_ = std::move(wake); }
    void clearWake() { wake_ = nullptr; }

private:
    bool cancelled_ = false;
    std::function<void()> wake_;
};

// What a task inherits from the task that awaits it: the loop it runs on and its cancellation.
struct TaskContext {
    EventLoop* loop = nullptr;
    std::shared_ptr<Cancellation> cancellation;
};

}  // namespace tervala
