#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/EventLoop.h"

namespace tervala {

using Environment = std::vector<std::pair<std::string, std::string>>;

// Everything a child process is started with.
struct ChildProcessCommand {
    std::string executable;  // a full path; no search
    std::vector<std::string> arguments;
    std::string workingDirectory;  // empty: the program's own
    Environment environment;
    // Written in full to standard input, which is then closed; absent: the null device.
    std::optional<std::string> standardInput;
    // False sends standard error to the null device.
    bool captureStandardError = true;
    // Each captured stream is drained to its end, but no more than this is kept.
    std::size_t outputLimit = std::size_t{16} * 1024 * 1024;
};

// A child process that could not be started; what() is the system's description.
class ChildProcessStartError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One running child. Its completions are called on the main loop, at most once each.
class ChildProcess {
public:
    struct Output {
        std::string bytes;
        bool truncated = false;  // the stream gave more than the command's outputLimit
    };

    virtual ~ChildProcess() = default;

    // done(true) once standard output and standard error have both reached their end,
    // done(false) when limit passes first.
    virtual void whenOutputsClosed(Duration limit, std::function<void(bool)> done) = 0;
    // done(status) once the child has exited: its exit code, or the number of the signal that
    // ended it; done(absent) when limit passes first.
    virtual void whenExited(Duration limit, std::function<void(std::optional<int>)> done) = 0;
    // Asks the child to end (SIGTERM); does not wait.
    virtual void terminate() = 0;

    // What the streams gave; complete once the outputs have closed.
    virtual Output standardOutput() const = 0;
    virtual Output standardError() const = 0;
};

// Starting child processes, and the process facts they are started with.
class ChildProcesses {
public:
    virtual ~ChildProcesses() = default;

    // Throws ChildProcessStartError when the child cannot be started.
    virtual std::unique_ptr<ChildProcess> start(const ChildProcessCommand& command) = 0;

    // This program's own environment.
    virtual Environment processEnvironment() const = 0;
    // The user's login shell: "/bin/zsh" where it exists, else the shell of the user database.
    virtual std::optional<std::string> loginShell() const = 0;
};

}  // namespace tervala
