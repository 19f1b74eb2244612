#include "Tervala/support/Spawn.h"

#include <map>
#include <set>

#include "Tervala/support/EventLoop.h"

namespace tervala {

namespace {

// Spawned frames still suspended, per loop, so that a loop torn down mid-run frees them.
// Main thread only, like every task.
std::map<EventLoop*, std::set<void*>>& pendingRoots() {
    static std::map<EventLoop*, std::set<void*>> roots;
    return roots;
}

}  // namespace

TaskHandle spawn(EventLoop& loop, Task<void> task) {
    auto state = std::make_shared<TaskHandle::State>();
    auto handle = task.release();
    auto& promise = handle.promise();
    promise.context = TaskContext{&loop, state->cancellation};
    void* address = handle.address();
    pendingRoots()[&loop].insert(address);
    promise.onRootFinished = [state, loopPtr = &loop, address](std::exception_ptr error) {
        state->finished = true;
        state->error = std::move(error);
        pendingRoots()[loopPtr].erase(address);
    };
    loop.post([handle] { handle.resume(); });
    return TaskHandle(state);
}

void destroyPendingTasks(EventLoop& loop) {
    auto found = pendingRoots().find(&loop);
    if (found == pendingRoots().end()) {
        return;
    }
    auto roots = std::move(found->second);
    pendingRoots().erase(found);
    for (void* address : roots) {
        std::coroutine_handle<>::from_address(address).destroy();
    }
}

}  // namespace tervala
