/*
 * Lazy coroutines that pass control straight to one another. Awaiting a Task stores the awaiter as
 * its continuation, copies the awaiter's context and jumps into the child. When the child ends,
 * its final awaiter jumps back, and await_resume moves the value out or rethrows the stored
 * exception. A task without a continuation is a root: it reports through onRootFinished and frees
 * its own frame.
 */
#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

#include "support/TaskContext.h"

namespace tervala {

namespace detail {

class PromiseBase {
public:
    // The body waits for the first resume, so the context and continuation are set before any of
    // it runs.
    std::suspend_always initial_suspend() noexcept { return {}; }

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <class Promise>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> self) noexcept {
            PromiseBase& promise = self.promise();
            if (promise.continuation) {
                // Returning the handle resumes the awaiter without nesting calls, so long chains
                // of awaits do not deepen the stack. The frame stays alive, because the awaiting
                // Task owns it and has yet to read the result.
                return promise.continuation;
            }
            // A spawned task owns itself: report, then free the frame.
            if (promise.onRootFinished) {
                promise.onRootFinished(promise.error);
            }
            // The promise dies with the frame, so nothing may touch it after this.
            self.destroy();
            return std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }

    void unhandled_exception() noexcept { error = std::current_exception(); }

    TaskContext context;
    std::coroutine_handle<> continuation;
    std::exception_ptr error;
    std::function<void(std::exception_ptr)> onRootFinished;
};

template <class T>
class ValuePromise : public PromiseBase {
public:
    template <class U>
    void return_value(U&& value) {
        result.emplace(std::forward<U>(value));
    }
    T take() { return std::move(*result); }

private:
    // Empty until co_return, so T needs no default constructor.
    std::optional<T> result;
};

template <>
class ValuePromise<void> : public PromiseBase {
public:
    void return_void() noexcept {}
    void take() noexcept {}
};

}  // namespace detail

// A lazy coroutine on the main loop. It starts when awaited (or spawned), carries exceptions
// to its awaiter, and hands its context (loop, cancellation) on to the tasks it awaits.
template <class T = void>
class [[nodiscard]] Task {
public:
    struct promise_type : detail::ValuePromise<T> {
        Task get_return_object() {
            return Task(std::coroutine_handle<promise_type>::from_promise(*this));
        }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { reset(); }

    bool await_ready() const noexcept { return false; }

    template <class Promise>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> awaiter) noexcept {
        handle_.promise().continuation = awaiter;
        // The copy shares the parent's Cancellation object, so cancelling the root is seen by the
        // child.
        handle_.promise().context = awaiter.promise().context;
        return handle_;
    }

    T await_resume() {
        if (handle_.promise().error) {
            std::rethrow_exception(handle_.promise().error);
        }
        return handle_.promise().take();
    }

    // Hands the frame over to a runner that makes it own itself (see spawn).
    Handle release() noexcept { return std::exchange(handle_, {}); }

private:
    explicit Task(Handle handle) : handle_(handle) {}

    void reset() {
        if (handle_) {
            // Destroying a suspended frame also destroys the Task objects living in it, and so the
            // children they own.
            handle_.destroy();
            handle_ = {};
        }
    }

    Handle handle_;
};

}  // namespace tervala
