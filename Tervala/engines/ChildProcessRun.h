#pragma once

#include <memory>
#include <optional>

#include "platform/ChildProcesses.h"
#include "support/Task.h"

namespace tervala {

// How a started child ended within its time limit.
struct ChildProcessRun {
    int exitStatus = 0;
    ChildProcess::Output standardOutput;
    ChildProcess::Output standardError;

    // Waits, within limit, for both output streams to close and for the exit. A child
    // that overruns, in either wait, is asked to terminate and gives absent.
    static Task<std::optional<ChildProcessRun>> finish(ChildProcess& child, Duration limit);
};

}  // namespace tervala
