#pragma once

#include <exception>
#include <memory>

#include "support/TaskContext.h"

namespace tervala {

// The caller's view of a spawned task: whether it finished, how, and a way to cancel it.
class TaskHandle {
public:
    struct State {
        std::shared_ptr<Cancellation> cancellation = std::make_shared<Cancellation>();
        bool finished = false;
        std::exception_ptr error;
    };

    TaskHandle() = default;
    explicit TaskHandle(std::shared_ptr<State> state) : state_(std::move(state)) {}

    void cancel() const {
        if (state_) {
            state_->cancellation->cancel();
        }
    }
    bool isCancelled() const { return state_ && state_->cancellation->isCancelled(); }
    bool isFinished() const { return state_ && state_->finished; }
    std::exception_ptr error() const { return state_ ? state_->error : nullptr; }

private:
    std::shared_ptr<State> state_;
};

}  // namespace tervala
