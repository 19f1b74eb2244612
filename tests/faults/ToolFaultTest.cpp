// AI tools and a work folder that misbehave, run as real processes in a temporary home: each
// run ends with an answer or a fixed error, and leaves no answer file behind.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Tervala/engines/AITranslator.h"
#include "Tervala/engines/AnswerText.h"
#include "Tervala/run/TranslateAction.h"
#include "engines/TaskRunner.h"
#include "engines/ToolHome.h"
#include "platform/posix/PosixChildProcesses.h"
#include "platform/posix/PosixFileSystem.h"

namespace tervala::testing {
namespace {

using namespace std::chrono_literals;

class ToolFaults : public ::testing::Test {
protected:
    // The answer or the error's message, as the user would see it.
    std::string outcome(AIProvider provider) {
        try {
            return runTask(loop, translator.translate("안녕", provider));
        } catch (...) {
            return TranslateAction::describe(std::current_exception());
        }
    }
    // A codex that does something with the answer file "-o" names before it answers.
    void codex(const std::string& withAnswerFile, const std::string& output) {
        home.script("codex",
                    "cat > /dev/null\n"
                    "while [ \"$1\" != -o ]; do shift; done; file=\"$2\"\n" +
                        withAnswerFile + "\nprintf '" + output + "'");
    }

    ToolHome home;
    sim::SimEventLoop loop;
    posix::PosixChildProcesses processes{loop};
    posix::PosixFileSystem files{home.path, home.path + "/support"};
    AITranslator translator{processes, files};
};

TEST_F(ToolFaults, InvalidUtf8OnStandardOutputBecomesReplacementCharacters) {
    home.script("claude", R"(cat > /dev/null; printf 'Hel\377lo\355\240\200')");
    const std::string answer = outcome(AIProvider::claude);
    EXPECT_EQ(answer, "Hel\uFFFDlo\uFFFD\uFFFD\uFFFD");
    EXPECT_TRUE(AnswerText::isValidUtf8(answer));
}

TEST_F(ToolFaults, InvalidUtf8InTheAnswerFileLeavesStandardOutput) {
    codex(R"(printf 'Bad\377' > "$file")", "Hello");
    EXPECT_EQ(outcome(AIProvider::codex), "Hello");
    EXPECT_TRUE(home.leftInWorkFolder().empty());
}

// A folder where the answer file should be cannot be read as text, even by root.
TEST_F(ToolFaults, AnUnreadableAnswerFileLeavesStandardOutput) {
    codex("mkdir \"$file\"", "Hello");
    EXPECT_EQ(outcome(AIProvider::codex), "Hello");
}

TEST_F(ToolFaults, AWorkFolderThatCannotBeMadeFailsWithTheToolMessage) {
    std::filesystem::create_directories(home.path + "/support");
    std::ofstream(home.path + "/support/Ondara") << "a file where the folder should be";
    home.script("claude", "cat > /dev/null; echo Hello");
    EXPECT_EQ(outcome(AIProvider::claude), "AI 번역에 실패했습니다. 잠시 뒤에 다시 누르십시오");
    EXPECT_EQ(home.read("support/Ondara"), "a file where the folder should be");
}

// The runner going away while a tool still runs kills and reaps it: no process, no zombie. A
// wait left pending gets its completion, and the handle kept longer stays harmless.
TEST_F(ToolFaults, AToolStillRunningWhenTheRunnerGoesIsKilledAndReaped) {
    const std::string pidFile = home.path + "/pid";
    ChildProcessCommand command;
    command.executable = "/bin/sh";
    command.arguments = {"-c", "echo $$ > " + pidFile + "; exec sleep 100"};
    std::optional<std::optional<int>> exit;
    std::unique_ptr<ChildProcess> child;
    pid_t pid = 0;
    {
        posix::PosixChildProcesses runner{loop};
        child = runner.start(command);
        child->whenExited(1h, [&exit](std::optional<int> status) { exit = status; });
        for (int tries = 0; tries < 400 && !(std::ifstream(pidFile) >> pid); ++tries) {
            std::this_thread::sleep_for(5ms);
        }
        ASSERT_GT(pid, 0);
    }
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
    loop.runUntilIdle();
    EXPECT_EQ(exit, std::optional<int>(SIGKILL));
    child->terminate();
    bool closed = true;
    child->whenOutputsClosed(1h, [&closed](bool outputsClosed) { closed = outputsClosed; });
    loop.runUntilIdle();
    EXPECT_FALSE(closed);
}

}  // namespace
}  // namespace tervala::testing
