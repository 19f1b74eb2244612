#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>

#include "support/EventLoop.h"

namespace tervala {

// Runs a blocking function on a worker thread of its own; the awaiting task resumes on the main
// loop with its result or its exception.
template <class Fn>
class Detached {
public:
    using Result = std::invoke_result_t<Fn>;

    explicit Detached(Fn fn) : fn_(std::move(fn)) {}

    bool await_ready() const noexcept { return false; }

    template <class Promise>
    void await_suspend(std::coroutine_handle<Promise> awaiter) {
        EventLoop* loop = awaiter.promise().context.loop;
        state_ = std::make_shared<State>();
        loop->beginBackgroundWork();
        std::thread([state = state_, fn = std::move(fn_), loop, awaiter]() mutable {
            try {
                if constexpr (std::is_void_v<Result>) {
                    fn();
                } else {
                    state->value.emplace(fn());
                }
            } catch (...) {
                state->error = std::current_exception();
            }
            loop->post([awaiter] { awaiter.resume(); });
            loop->endBackgroundWork();
        }).detach();
    }

    Result await_resume() {
        if (state_->error) {
            std::rethrow_exception(state_->error);
        }
        if constexpr (!std::is_void_v<Result>) {
            return std::move(*state_->value);
        }
    }

private:
    struct Empty {};
    using Stored = std::conditional_t<std::is_void_v<Result>, Empty, Result>;
    struct State {
        std::optional<Stored> value;
        std::exception_ptr error;
    };

    Fn fn_;
    std::shared_ptr<State> state_;
};

template <class Fn>
Detached<Fn> detached(Fn fn) {
    return Detached<Fn>(std::move(fn));
}

}  // namespace tervala
