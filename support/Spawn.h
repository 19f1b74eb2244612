#pragma once

#include "support/Task.h"
#include "support/TaskHandle.h"

namespace tervala {

class EventLoop;

// Starts task on a later turn of loop's main thread; the task then owns itself.
TaskHandle spawn(EventLoop& loop, Task<void> task);

// Frees the frames of every spawned task of loop that has not finished. Called by a loop that
// is going away, after its background work has ended and before its queues are dropped (the
// duty every loop backend has; EventLoop.h).
void destroyPendingTasks(EventLoop& loop);

}  // namespace tervala
