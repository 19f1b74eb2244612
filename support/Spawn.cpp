/*
 * Starts root tasks and, when their loop goes away, frees the unfinished ones, found by the frame
 * addresses kept in the loop.
 */
#include "support/Spawn.h"

#include <set>
#include <utility>

#include "support/EventLoop.h"

namespace tervala {

TaskHandle spawn(EventLoop& loop, Task<void> task) {
    auto state = std::make_shared<TaskHandle::State>();
    auto handle = task.release();
    auto& promise = handle.promise();
    promise.context = TaskContext{&loop, state->cancellation};
    void* address = handle.address();
    // Recorded before the first resume, so a task that never got its turn is freed too.
    loop.suspendedTasks().insert(address);
    promise.onRootFinished = [state, loopPtr = &loop, address](std::exception_ptr error) {
        state->finished = true;
        state->error = std::move(error);
        loopPtr->suspendedTasks().erase(address);
    };
    loop.post([handle] { handle.resume(); });
    return TaskHandle(state);
}

void destroyPendingTasks(EventLoop& loop) {
    // Emptied first, so destructors run by destroy() cannot disturb the set being walked.
    const std::set<void*> roots = std::exchange(loop.suspendedTasks(), {});
    for (void* address : roots) {
        std::coroutine_handle<>::from_address(address).destroy();
    }
}

}  // namespace tervala
