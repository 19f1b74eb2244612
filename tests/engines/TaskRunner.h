#pragma once

#include <exception>
#include <optional>

#include "platform/sim/SimEventLoop.h"
#include "support/Spawn.h"
#include "support/Task.h"

namespace tervala::testing {

// Runs one task on a sim loop until it ends (virtual time moves as far as it must) and gives
// its value, or rethrows what it threw.
template <class T>
T runTask(sim::SimEventLoop& loop, Task<T> task, Duration limit = std::chrono::hours(1)) {
    std::optional<T> value;
    std::exception_ptr error;
    bool finished = false;
    auto body = [&]() -> Task<void> {
        try {
            value.emplace(co_await std::move(task));
        } catch (...) {
            error = std::current_exception();
        }
        finished = true;
    };
    spawn(loop, body());
    loop.runUntil([&] { return finished; }, limit);
    if (error) {
        std::rethrow_exception(error);
    }
    if (!finished) {
        throw std::runtime_error("the task did not finish");
    }
    return std::move(*value);
}

}  // namespace tervala::testing
