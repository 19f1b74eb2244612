// The AI runner attacked through its tools: odd answer files, tools that leave processes behind
// or hold their outputs, a terminal to stop on, and the program itself stopped by a signal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <sstream>

#include "Tervala/engines/ChildProcessRun.h"
#include "engines/ToolRun.h"
#include "posix/ForkedBody.h"

namespace tervala::testing {
namespace {

class AIRunnerAttack : public ::testing::Test, protected ToolRun {};

// Whatever codex leaves at the answer path that is no regular file is not read (a FIFO would
// block for good, a link would read a file outside the run) and is removed.
TEST_F(AIRunnerAttack, AnAnswerFileThatIsNoRegularFileIsIgnoredAndRemoved) {
    home.write("outside", "Secret");
    const std::string cases[] = {"mkfifo \"$2\"", "ln -s '" + home.path + "/outside' \"$2\"",
                                 "ln -s /dev/zero \"$2\""};
    for (const std::string& make : cases) {
        SCOPED_TRACE(make);
        tool(AIProvider::codex,
             "while [ \"$1\" != -o ]; do shift; done\n" + make + "\necho 'From standard output'");
        EXPECT_EQ(run(AIProvider::codex), Outcome("From standard output"));
        EXPECT_TRUE(home.leftInWorkFolder().empty());
    }
    EXPECT_EQ(home.read("outside"), "Secret");
}

// The answer is taken once the tool has exited and its group's grace has passed; what it
// started is ended then, whether or not it holds the tool's output.
TEST_F(AIRunnerAttack, WhatAToolLeavesRunningEndsAfterItsAnswer) {
    for (const char* leftRunning :
         {"sleep 30 &", "sleep 30 >/dev/null 2>&1 &", "(trap '' TERM; sleep 30) &"}) {
        SCOPED_TRACE(leftRunning);
        tool(AIProvider::claude, std::string("echo Hello\n") + leftRunning);
        const auto begin = std::chrono::steady_clock::now();
        EXPECT_EQ(run(AIProvider::claude, 20s), Outcome("Hello"));
        EXPECT_LT(std::chrono::steady_clock::now() - begin, 5s);
        EXPECT_TRUE(sessionEnds());
    }
}

// Run from a terminal, the tool still has none: it leads a session of its own (so it cannot
// stop on the terminal or read from it) and holds no descriptor but its three streams.
TEST_F(AIRunnerAttack, AToolHasASessionOfItsOwnAndOnlyItsThreeStreams) {
    const int status = forkedBody([this] {
        ::setsid();
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        char name[128];
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0 ||
            ::ptsname_r(master, name, sizeof name) != 0) {
            return 2;
        }
        const int terminal = ::open(name, O_RDWR);  // becomes this process's terminal
        const int inherited = ::dup(terminal);      // not closed on exec
        tool(AIProvider::claude, "echo \"$(cut -d' ' -f5,6,7 /proc/$$/stat) $([ -e /proc/$$/fd/" +
                                     std::to_string(inherited) +
                                     " ] && echo open || echo closed)\"");
        const Outcome outcome = run(AIProvider::claude);
        int leader = 0;
        std::ifstream(home.path + "/leader") >> leader;
        const std::string expected =
            std::to_string(leader) + " " + std::to_string(leader) + " 0 closed";
        if (const auto* said = std::get_if<std::string>(&outcome); said && *said == expected) {
            return 0;
        }
        std::cerr << "expected \"" << expected << "\", the run gave "
                  << (std::holds_alternative<std::string>(outcome)
                          ? std::get<std::string>(outcome)
                          : std::get<AIError>(outcome).detail())
                  << "\n";
        return 1;
    });
    EXPECT_EQ(status, 0);
}

// Login trouble shows as a status or a word, not as three digits inside an id or a number.
TEST_F(AIRunnerAttack, A401IsALoginProblemOnlyAsAStatus) {
    struct Case {
        const char* said;
        AIError::Kind kind;
    };
    const Case cases[] = {
        {R"(API Error: 401 {"type":"error"})", AIError::Kind::needsLogin},
        {"request failed (401)", AIError::Kind::needsLogin},
        {"HTTP status:401", AIError::Kind::needsLogin},
        {"overloaded; request id req_01HX401QZ", AIError::Kind::failed},
        {"overloaded; request-id: 401f-9a2c", AIError::Kind::failed},
        {"rate limit reset in 14010 ms", AIError::Kind::failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        tool(AIProvider::claude, std::string("echo '") + c.said + "' >&2; exit 1");
        const Outcome outcome = run(AIProvider::claude);
        ASSERT_TRUE(std::holds_alternative<AIError>(outcome));
        EXPECT_EQ(std::get<AIError>(outcome).kind(), c.kind);
    }
}

// A translation holds text, tabs and line breaks; any other control byte refuses the answer.
TEST_F(AIRunnerAttack, AnAnswerWithControlBytesIsAFailedAnswer) {
    for (const char* answer : {"Hel\\000lo", "\\033[2Jwiped", "Hello\\177", "a\\vb", "\\aHello"}) {
        SCOPED_TRACE(answer);
        tool(AIProvider::claude, std::string("printf '") + answer + "'");
        EXPECT_EQ(run(AIProvider::claude),
                  Outcome(AIError::failed("answer holds control characters")));
    }
    tool(AIProvider::claude, R"(printf 'a\tb\r\nc')");
    EXPECT_EQ(run(AIProvider::claude), Outcome("a\tb\r\nc"));
}

bool hasEnded(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string fields;
    return !std::getline(stat, fields) || fields.substr(fields.rfind(')') + 2, 1) == "Z";
}

// An input larger than a pipe holds reaches the tool whole, and a tool that leaves it unread
// still gives its answer, the program unharmed by the broken pipe.
TEST(AIRunnerInput, ALargeInputReachesTheToolWholeOrIsLeftUnread) {
    const std::string input(std::size_t{1} << 20, 'k');
    const struct {
        const char* name;
        const char* body;
        std::string answer;
    } cases[] = {{"ReadsItAll", "wc -c", std::to_string(input.size()) + "\n"},
                 {"ExitsAtOnce", "echo Hello", "Hello\n"}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ToolHome home;
        sim::SimEventLoop loop;
        posix::PosixChildProcesses processes(loop);
        ChildProcessCommand command;
        command.executable = home.script("tool", row.body);
        command.standardInput = input;
        const auto child = processes.start(command);
        const auto ran = runTask(loop, ChildProcessRun::finish(*child, 10s));
        ASSERT_TRUE(ran.has_value());
        EXPECT_EQ(ran->exitStatus, 0);
        EXPECT_EQ(ran->standardOutput.bytes, row.answer);
    }
}

// The program is stopped by a signal while a tool runs: the tool does not outlive it, and the
// program ends by that signal as it would have.
TEST(AIRunnerStopped, AToolEndsWithTheProgramStoppedBySignal) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        ToolHome home;
        const std::string leaderFile = home.path + "/leader";
        const std::string tool = home.script("tool", "echo $$ > '" + leaderFile + "'\nsleep 30");
        const pid_t program = ::fork();
        if (program == 0) {
            sim::SimEventLoop loop;
            posix::PosixChildProcesses processes(loop);
            ChildProcessCommand command;
            command.executable = tool;
            const auto child = processes.start(command);
            for (;;) {
                ::pause();
            }
        }
        int leader = 0;
        const auto giveUp = std::chrono::steady_clock::now() + 5s;
        while (!(std::ifstream(leaderFile) >> leader) &&
               std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(5ms);
        }
        ASSERT_GT(leader, 0);
        ::kill(program, signal);
        int status = 0;
        ::waitpid(program, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal);
        const auto ending = std::chrono::steady_clock::now() + 3s;
        while (!hasEnded(leader) && std::chrono::steady_clock::now() < ending) {
            std::this_thread::sleep_for(5ms);
        }
        EXPECT_TRUE(hasEnded(leader));
        if (!hasEnded(leader)) {
            ::kill(leader, SIGKILL);  // leaves nothing behind when the test fails
        }
    }
}

}  // namespace
}  // namespace tervala::testing
