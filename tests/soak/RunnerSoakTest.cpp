// The AI runner against real scripted tools that misbehave, run after run: each run ends within
// its bound with an answer or an error, and leaves no process of its session and no file of its
// own behind.
#include <gtest/gtest.h>

#include "engines/ToolRun.h"

namespace tervala::testing {
namespace {

struct Misbehaviour {
    const char* name;
    AIProvider provider;
    std::string body;
    std::optional<ToolRun::Outcome> outcome;  // absent: either will do
};

class RunnerSoak : public ::testing::Test, protected ToolRun {};

TEST_F(RunnerSoak, MisbehavingToolsLeaveNothingBehind) {
    const Outcome timeout = AIError::timeout();
    const std::string answerPath = "while [ \"$1\" != -o ]; do shift; done\n";
    const Misbehaviour tools[] = {
        {"slow", AIProvider::claude, "sleep 30", timeout},
        {"flooding", AIProvider::claude, "yes flood", timeout},
        {"flooding its errors", AIProvider::claude, "yes error >&2", timeout},
        {"exiting with children left", AIProvider::claude, "sleep 30 & sleep 30 & echo Hello",
         "Hello"},
        {"leaving a child on its output", AIProvider::claude, "(sleep 1; echo late) & echo Hi",
         "Hi"},
        {"ignoring the terminate request", AIProvider::claude,
         "trap '' TERM\n(trap '' TERM; sleep 30) & sleep 30 & wait", timeout},
        {"closing its outputs and staying", AIProvider::claude,
         "echo Hello\nexec >&- 2>&-\nsleep 30", timeout},
        {"answering in a FIFO", AIProvider::codex, answerPath + "mkfifo \"$2\"; echo Hello",
         "Hello"},
        {"answering through a link", AIProvider::codex,
         answerPath + "ln -s /etc/passwd \"$2\"; echo Hello", "Hello"},
        {"answering in a file and leaving a writer", AIProvider::codex,
         answerPath + R"(echo Hello > "$2"; (while :; do echo more >> "$2"; sleep 0.01; done) &)",
         std::nullopt},
    };
    for (int round = 0; round < 2; ++round) {
        for (const Misbehaviour& misbehaviour : tools) {
            SCOPED_TRACE(misbehaviour.name);
            tool(misbehaviour.provider, misbehaviour.body);
            const auto begin = std::chrono::steady_clock::now();
            const Outcome outcome = run(misbehaviour.provider, 300ms);
            if (misbehaviour.outcome) {
                EXPECT_EQ(outcome, *misbehaviour.outcome);
            }
            // The limit, the terminate request's grace and the exit's grace at most.
            EXPECT_LT(std::chrono::steady_clock::now() - begin, 2s);
            EXPECT_TRUE(sessionEnds());
            EXPECT_TRUE(home.leftInWorkFolder().empty());
        }
    }
}

}  // namespace
}  // namespace tervala::testing
