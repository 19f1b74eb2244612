#include "Tervala/engines/ChildProcessRun.h"

#include "Tervala/support/AwaitCallback.h"
#include "Tervala/support/Sleep.h"

namespace tervala {

Task<std::optional<ChildProcessRun>> ChildProcessRun::finish(ChildProcess& child, Duration limit) {
    EventLoop& loop = co_await currentLoop();
    const Duration deadline = loop.now() + limit;
    const bool closed = co_await awaitCallback<bool>(
        [&child, limit](std::function<void(bool)> done) { child.whenOutputsClosed(limit, done); });
    std::optional<int> status;
    if (closed) {
        // A tool that closes its outputs but never exits must not hold the run for good.
        const Duration rest = std::max(deadline - loop.now(), Duration{0});
        status = co_await awaitCallback<std::optional<int>>(
            [&child, rest](std::function<void(std::optional<int>)> done) {
                child.whenExited(rest, done);
            });
    }
    if (!status) {
        child.terminate();
        co_return std::nullopt;
    }
    co_return ChildProcessRun{*status, child.standardOutput(), child.standardError()};
}

}  // namespace tervala
