#pragma once

#include <functional>
#include <map>
#include <vector>

#include "platform/ChildProcesses.h"
#include "platform/sim/SimEventLoop.h"
#include "platform/sim/SimFileSystem.h"

namespace tervala::sim {

// A scripted command-line tool: what it answers, and when.
struct SimTool {
    std::string answer;  // on standard output
    std::string errorText;
    int exitStatus = 0;
    Duration delay{0};  // from start until the outputs close and it exits
    bool neverClosesOutput = false;
    bool neverExits = false;
    bool ignoresTerminate = false;
    // Runs on the desktop while the tool works, on the turn after it started.
    std::function<void(const ChildProcessCommand&)> whileRunning;
};

// Child processes whose programs are scripted tools on virtual time, installed as executable
// files where the real ones would be.
class SimChildProcesses final : public ChildProcesses {
public:
    SimChildProcesses(SimEventLoop& loop, SimFileSystem& files) : loop_(loop), files_(files) {}

    std::unique_ptr<ChildProcess> start(const ChildProcessCommand& command) override;
    Environment processEnvironment() const override { return environment; }
    std::optional<std::string> loginShell() const override { return shell; }

    // Puts tool at path as an executable file.
    void install(const std::string& path, SimTool tool);

    Environment environment = {{"HOME", "/Users/tester"}, {"PATH", "/usr/bin:/bin"}};
    std::optional<std::string> shell = "/bin/zsh";
    std::vector<ChildProcessCommand> started;  // every start, in order
    int terminateRequests = 0;

private:
    SimEventLoop& loop_;
    SimFileSystem& files_;
    std::map<std::string, SimTool> tools_;
};

}  // namespace tervala::sim
