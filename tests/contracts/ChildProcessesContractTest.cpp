// What every implementation of the child-process port promises, run over each of them: the
// simulated tools on virtual time and real processes with real pipes.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "engines/ToolHome.h"
#include "platform/posix/PosixChildProcesses.h"
#include "platform/sim/SimChildProcesses.h"
#include "platform/sim/SimEventLoop.h"
#include "platform/sim/SimFileSystem.h"
#include "testing/CaseName.h"

using namespace std::chrono_literals;

namespace tervala::testing {
namespace {

// A tool as the contract needs it, which each backend makes in its own way.
struct ToolScript {
    std::string answer;
    std::string errorText;
    int exitStatus = 0;
    // The Posix backend handles this one first and prints nothing, so answer, errorText,
    // exitStatus and neverExits have no effect there beside it.
    bool neverClosesOutput = false;
    // Both texts are still written and both streams closed; only the process stays.
    bool neverExits = false;
    bool ignoresTerminate = false;
};

// One implementation under the contract, with the tools it runs and the loop its completions
// come back on.
class ChildProcessesBackend {
public:
    // Backends are owned and deleted through a pointer to this base.
    virtual ~ChildProcessesBackend() = default;
    virtual ChildProcesses& processes() = 0;
    // Both backends use the simulated loop, so the fixture can turn it in the same way for either.
    virtual sim::SimEventLoop& loop() = 0;
    // The path of an executable that behaves as script says.
    virtual std::string tool(const ToolScript& script) = 0;
    virtual std::string nonExecutableFile() = 0;
    // Returns once a started tool has set itself up (its signal handling, say).
    virtual void waitUntilToolIsReady() {}
};

// Hands the script over field by field as data; no process is started. The loop and the files are
// declared first because processes_ is built from them.
class SimBackend final : public ChildProcessesBackend {
public:
    ChildProcesses& processes() override { return processes_; }
    sim::SimEventLoop& loop() override { return loop_; }
    std::string tool(const ToolScript& script) override {
        constexpr const char* path = "/opt/tools/tool";
        processes_.install(path, {.answer = script.answer,
                                  .errorText = script.errorText,
                                  .exitStatus = script.exitStatus,
                                  .neverClosesOutput = script.neverClosesOutput,
                                  .neverExits = script.neverExits,
                                  .ignoresTerminate = script.ignoresTerminate});
        return path;
    }
    std::string nonExecutableFile() override {
        // The file does exist, so a refusal to start it is about the flag and not about a missing
        // path.
        files_.files["/opt/tools/notes"] = {"#!/bin/sh\n", false};
        return "/opt/tools/notes";
    }

private:
    sim::SimEventLoop loop_;
    sim::SimFileSystem files_;
    sim::SimChildProcesses processes_{loop_, files_};
};

// Turns the script into a shell script and runs it as a real process. The order of the lines in
// that script decides what each test can rely on.
class PosixBackend final : public ChildProcessesBackend {
public:
    ChildProcesses& processes() override { return processes_; }
    sim::SimEventLoop& loop() override { return loop_; }
    std::string tool(const ToolScript& script) override {
        std::string body;
        // The trap comes before the ready mark, so whoever has seen the mark knows that TERM is
        // already ignored. An ignored signal stays ignored across exec, so the sleep below ignores
        // it too.
        if (script.ignoresTerminate) {
            body += "trap '' TERM\n";
        }
        body += ": > '" + readyMark() + "'\n";
        // exec makes sleep take the shell's place. Were it a child of the shell, terminating the
        // shell would leave sleep holding the pipes, and the outputs would stay open after the
        // exit.
        if (script.neverClosesOutput) {
            return home_.script("tool", body + "exec sleep 30");
        }
        // The format '%s' adds no newline and leaves percent signs in the text alone. The text
        // stands in single quotes, so it must not contain one itself.
        body += "printf '%s' '" + script.answer + "'\n";
        body += "printf '%s' '" + script.errorText + "' >&2\n";
        // The shell closes both streams before sleep replaces it, so the reader sees the end of
        // the output while the process lives on.
        if (script.neverExits) {
            body += "exec >&- 2>&-\nexec sleep 30\n";
        }
        return home_.script("tool", body + "exit " + std::to_string(script.exitStatus));
    }
    std::string nonExecutableFile() override {
        std::string path = home_.script("notes", "exit 0");
        // Replaces all the permissions with read for the owner, which removes the execute bit.
        std::filesystem::permissions(path, std::filesystem::perms::owner_read);
        return path;
    }
    void waitUntilToolIsReady() override {
        // Gives up silently after ten seconds; the caller is not told that the mark never
        // appeared.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!std::filesystem::exists(readyMark()) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(5ms);
        }
    }

private:
    std::string readyMark() const { return home_.path + "/ready"; }

    // processes_ comes last, so it is destroyed first, while the loop and the scripts' home still
    // exist.
    sim::SimEventLoop loop_;
    ToolHome home_;
    // Long enough that a child ignoring the terminate request outlives the test's waits.
    posix::PosixChildProcesses processes_{loop_, 30s};
};

// Holds a function rather than a finished backend, so each test gets a fresh one.
struct BackendCase {
    const char* name;
    std::unique_ptr<ChildProcessesBackend> (*make)();
};

template <class Backend>
std::unique_ptr<ChildProcessesBackend> make() {
    return std::make_unique<Backend>();
}

// Wraps the port's callbacks in calls that turn the loop and return the outcome, checking on the
// way that a completion comes neither twice nor before the asking call has returned.
class ChildProcessesContract : public ::testing::TestWithParam<BackendCase> {
protected:
    std::unique_ptr<ChildProcess> start(const ToolScript& script,
                                        ChildProcessCommand command = {}) {
        // Replaces whatever executable the caller's command named; the other settings pass
        // through.
        command.executable = backend->tool(script);
        return backend->processes().start(command);
    }

    // Whether the outputs closed within limit, as the one completion on the loop tells it.
    std::optional<bool> outputsClosed(ChildProcess& child, Duration limit) {
        std::optional<bool> closed;
        child.whenOutputsClosed(limit, [&](bool met) {
            EXPECT_FALSE(closed) << "completed twice";
            closed = met;
        });
        EXPECT_FALSE(closed) << "completed before the call returned";
        settle([&] { return closed.has_value(); }, limit);
        return closed;
    }

    // The exit status, absent when limit passed first, as the one completion tells it.
    std::optional<int> exitStatus(ChildProcess& child, Duration limit) {
        // The outer optional tells whether the completion came, the inner one whether the child
        // exited in time. A timeout therefore fills the outer with an empty inner, and is not
        // mistaken for silence.
        std::optional<std::optional<int>> exited;
        child.whenExited(limit, [&](std::optional<int> status) {
            EXPECT_FALSE(exited) << "completed twice";
            exited = status;
        });
        EXPECT_FALSE(exited) << "completed before the call returned";
        settle([&] { return exited.has_value(); }, limit);
        EXPECT_TRUE(exited) << "no completion";
        // Silence also returns nullopt, but the expectation above has failed the test by then.
        return exited.value_or(std::nullopt);
    }

    // The extra ten seconds let the child's own limit pass first: a limit of 200 ms is given 10.2
    // s. Running on until idle brings out a second completion while the variables its callback
    // captured are still alive.
    void settle(const std::function<bool()>& done, Duration limit) {
        backend->loop().runUntil(done, limit + 10s);
        backend->loop().runUntilIdle();
    }

    std::unique_ptr<ChildProcessesBackend> backend = GetParam().make();
};

// The outputs are awaited before their bytes are read; the status 3 shows that the tool's own exit
// code comes through.
TEST_P(ChildProcessesContract, GivesBothStreamsAndTheExitStatusOnTheLoopOnce) {
    auto child = start({.answer = "Hello", .errorText = "careful", .exitStatus = 3});
    EXPECT_EQ(outputsClosed(*child, 10s), true);
    EXPECT_EQ(child->standardOutput().bytes, "Hello");
    EXPECT_FALSE(child->standardOutput().truncated);
    EXPECT_EQ(child->standardError().bytes, "careful");
    EXPECT_EQ(exitStatus(*child, 10s), 3);
}

TEST_P(ChildProcessesContract, KeepsOutputUpToTheLimitAndDropsAnUncapturedErrorStream) {
    // Of the ten bytes the first four are kept and the rest is reported as truncated. The exit
    // status 0 below shows that going over the limit does not make the tool fail.
    ChildProcessCommand command;
    command.outputLimit = 4;
    command.captureStandardError = false;
    auto child = start({.answer = "0123456789", .errorText = "careful"}, command);
    EXPECT_EQ(outputsClosed(*child, 10s), true);
    EXPECT_EQ(child->standardOutput().bytes, "0123");
    EXPECT_TRUE(child->standardOutput().truncated);
    EXPECT_EQ(child->standardError().bytes, "");
    EXPECT_EQ(exitStatus(*child, 10s), 0);
}

// The failure must be thrown by start itself, not delivered later as an exit status.
TEST_P(ChildProcessesContract, AMissingOrNonExecutableFileDoesNotStart) {
    for (const std::string& path :
         {std::string("/nonexistent/tool"), backend->nonExecutableFile()}) {
        ChildProcessCommand command;
        command.executable = path;
        EXPECT_THROW(backend->processes().start(command), ChildProcessStartError) << path;
    }
}

// Running out of time only reports; the child lives on until it is terminated. Its status is then
// 15, the number of SIGTERM, and a second wait on the same child finds the outputs closed.
TEST_P(ChildProcessesContract, AnOutputThatNeverClosesTimesOutAndTerminateEndsTheChild) {
    auto child = start({.neverClosesOutput = true});
    EXPECT_EQ(outputsClosed(*child, 200ms), false);
    child->terminate();
    EXPECT_EQ(exitStatus(*child, 10s), 15);
    EXPECT_EQ(outputsClosed(*child, 10s), true);
}

// Closed outputs must not be taken for an exit: the two waits on one child give different answers.
TEST_P(ChildProcessesContract, AChildThatClosesItsOutputsButStaysTimesOutOnItsExit) {
    auto child = start({.answer = "Hello", .neverExits = true});
    EXPECT_EQ(outputsClosed(*child, 10s), true);
    EXPECT_EQ(child->standardOutput().bytes, "Hello");
    EXPECT_EQ(exitStatus(*child, 200ms), std::nullopt);
}

TEST_P(ChildProcessesContract, AChildThatIgnoresTheTerminateRequestKeepsRunning) {
    auto child = start({.neverClosesOutput = true, .ignoresTerminate = true});
    // Without this wait the request could arrive before the trap is set and end the child.
    backend->waitUntilToolIsReady();
    child->terminate();
    EXPECT_EQ(exitStatus(*child, 300ms), std::nullopt);
}

// Each test above runs once per row, so an expectation added there must hold for both backends.
INSTANTIATE_TEST_SUITE_P(, ChildProcessesContract,
                         ::testing::Values(BackendCase{"Sim", &make<SimBackend>},
                                           BackendCase{"Posix", &make<PosixBackend>}),
                         CaseName());

}  // namespace
}  // namespace tervala::testing
