#pragma once

#include "platform/ChildProcesses.h"

namespace tervala {

// Real child processes with real pipes. One supervisor thread, started on first use, watches
// every child: it drains both streams, writes the input and reaps the child, so no child is left
// a zombie and the main loop never blocks. Waits run on real time on that thread and post back
// to the loop. Going away kills and reaps every child still running.
// Each child leads a process group of its own, so that ending it ends what it started too; a
// group that ignores the terminate request is killed once killGrace has passed.
// Linux-only, like the rest of platform/posix: it relies on pidfd_open, eventfd and
// posix_spawn_file_actions_addchdir_np.
class PosixChildProcesses final : public ChildProcesses {
public:
    static constexpr Duration defaultKillGrace = std::chrono::seconds(2);

    explicit PosixChildProcesses(EventLoop& loop, Duration killGrace = defaultKillGrace);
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
    std::unique_ptr<Supervisor> supervisor_;
};

}  // namespace tervala
