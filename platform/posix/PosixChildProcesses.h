#pragma once

#include "platform/ChildProcesses.h"

namespace tervala {

// Real child processes with real pipes. Each stream is drained by a worker thread of its own,
// the input is written by another, and a last one reaps the child, so no child is left a
// zombie and the main loop never blocks. Waits run on real time and post back to the loop.
class PosixChildProcesses final : public ChildProcesses {
  public:
    explicit PosixChildProcesses(EventLoop& loop) : loop_(loop) {}

    std::unique_ptr<ChildProcess> start(const ChildProcessSpec& command) override;
    Environment processEnvironment() const override;
    std::optional<std::string> loginShell() const override;

  private:
    EventLoop& loop_;
};

}  // namespace tervala
