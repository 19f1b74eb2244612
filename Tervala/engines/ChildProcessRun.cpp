#include "Tervala/engines/ChildProcessRun.h"

#include "support/AwaitCallback.h"

namespace tervala {

namespace {

// What the two waits reported; both complete on the main loop.
struct Ending {
    bool outputsClosed = false;
    std::optional<int> exitStatus;
    int reports = 0;
};

}  // namespace

// Both waits run at once, so an exit that follows the outputs' end costs no second round trip,
// and a tool that closes its outputs but never exits is held no longer than limit.
Task<std::optional<ChildProcessRun>> ChildProcessRun::finish(ChildProcess& child, Duration limit) {
    const Ending ending =
        co_await awaitCallback<Ending>([&child, limit](std::function<void(Ending)> done) {
            auto ending = std::make_shared<Ending>();
            auto report = [ending, done = std::move(done)] {
                if (++ending->reports == 2) {
                    done(*ending);
                }
            };
            child.whenOutputsClosed(limit, [ending, report](bool closed) {
                ending->outputsClosed = closed;
                report();
            });
            child.whenExited(limit, [ending, report](std::optional<int> status) {
                ending->exitStatus = status;
                report();
            });
        });
    if (!ending.outputsClosed || !ending.exitStatus) {
        child.terminate();
        co_return std::nullopt;
    }
    co_return ChildProcessRun{*ending.exitStatus, child.standardOutput(), child.standardError()};
}

}  // namespace tervala
