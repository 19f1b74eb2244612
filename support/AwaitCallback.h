#pragma once

#include <atomic>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

#include "support/EventLoop.h"

namespace tervala {

// Bridges a callback-style operation into a task: start receives a completion that may be
// called once, from any thread; the awaiting task resumes on the main loop with the value.
template <class T>
class AwaitCallback {
public:
    using Completion = std::function<void(T)>;

    explicit AwaitCallback(std::function<void(Completion)> start) : start_(std::move(start)) {}

    bool await_ready() const noexcept { return false; }

    template <class Promise>
    void await_suspend(std::coroutine_handle<Promise> awaiter) {
        EventLoop* loop = awaiter.promise().context.loop;
        state_ = std::make_shared<State>();
        start_([state = state_, loop, awaiter](T value) {
            if (state->completed.exchange(true)) {
                return;
            }
            state->value.emplace(std::move(value));
            loop->post([awaiter] { awaiter.resume(); });
        });
    }

    T await_resume() { return std::move(*state_->value); }

private:
    struct State {
        std::atomic<bool> completed{false};
        std::optional<T> value;
    };

    std::function<void(Completion)> start_;
    std::shared_ptr<State> state_;
};

template <class T>
AwaitCallback<T> awaitCallback(std::function<void(std::function<void(T)>)> start) {
    return AwaitCallback<T>(std::move(start));
}

}  // namespace tervala
