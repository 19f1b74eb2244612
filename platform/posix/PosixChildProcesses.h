#pragma once

#include "platform/ChildProcesses.h"

namespace tervala::posix {

// Real child processes with real pipes. One supervisor thread, started on first use, watches
// every child: it drains both streams, writes the input and reaps the child, so no child is left
// a zombie and the main loop never blocks. Waits run on real time on that thread and post back
// to the loop. Going away kills and reaps every child still running.
// Each child leads a session and a process group of its own, without a controlling terminal and
// with no descriptor but its three streams. Its group is ended once the child has exited and
// exitGrace has passed (what it started must not outlive it, nor hold its outputs open), or
// once killGrace has passed after a terminate request that it ignored. The groups are killed
// too when this program is stopped by a signal (ChildGroups).
// Linux-only, like the rest of platform/posix: it relies on pidfd_open, eventfd and
// posix_spawn_file_actions_addchdir_np.
class PosixChildProcesses final : public ChildProcesses {
public:
    static constexpr Duration defaultKillGrace = std::chrono::seconds(2);
    static constexpr Duration defaultExitGrace = std::chrono::seconds(1);

    explicit PosixChildProcesses(EventLoop& loop, Duration killGrace = defaultKillGrace,
                                 Duration exitGrace = defaultExitGrace);
    PosixChildProcesses(const PosixChildProcesses&) = delete;
    PosixChildProcesses& operator=(const PosixChildProcesses&) = delete;
    ~PosixChildProcesses() override;

    std::unique_ptr<ChildProcess> start(const ChildProcessCommand& command) override;
    Environment processEnvironment() const override;
    std::optional<std::string> loginShell() const override;

private:
    class Supervisor;

    Supervisor& supervisor();

    EventLoop& loop_;
    Duration killGrace_;
    Duration exitGrace_;
    std::unique_ptr<Supervisor> supervisor_;
};

}  // namespace tervala::posix
