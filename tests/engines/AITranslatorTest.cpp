/*
 * Puts shell scripts named claude and codex in a temporary home and drives AITranslator against
 * them as real child processes. A test writes the script first, runs the translator on the
 * fixture's event loop until its task ends, and then reads the files the script recorded to see
 * what it was given. Success comes back as the answer string and failure as an AIError, which
 * runError turns into a value that can be compared. Two tests need neither processes nor the
 * fixture: they check the fixed prompt and the tidying of answers directly.
 */
#include "Tervala/engines/AITranslator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include "engines/TaskRunner.h"
#include "engines/ToolHome.h"
#include "platform/posix/PosixChildProcesses.h"
#include "platform/posix/PosixFileSystem.h"
#include "support/CapturingLogSink.h"
#include "support/Logger.h"

using namespace std::chrono_literals;
using tervala::AIError;
using tervala::AIProvider;
using tervala::AITranslator;
using tervala::testing::runTask;

namespace {

// The runner against real scripts named claude and codex in a temporary home. They record
// what they were given in files of the home folder.
class AITranslatorTest : public ::testing::Test {
protected:
    void SetUp() override { tervala::appLog().addSink(log); }
    // Takes out the same sink that SetUp added, so one test's messages do not go on collecting in
    // a finished test's sink.
    void TearDown() override { tervala::appLog().removeSink(log); }

    // A tool that records its arguments (NUL-separated), environment, folder and input first.
    void tool(const std::string& name, const std::string& behaviour) {
        const std::string record = home.path + "/" + name;
        // Arguments are appended while environment, folder and input are overwritten. After two
        // runs the .args file therefore holds both argument lists in order, which the retry tests
        // count on, and the other files describe the last run only. The cat reads to the end of
        // the input, so the behaviour starts only once the runner has closed the tool's standard
        // input.
        home.script(name, R"(printf '%s\0' "$@" >> ')" + record +
                              ".args'\n"
                              "env > '" +
                              record + ".env'\npwd > '" + record +
                              ".cwd'\n"
                              "cat > '" +
                              record + ".stdin'\n" + behaviour);
    }
    std::vector<std::string> arguments(const std::string& name) const {
        std::vector<std::string> list;
        const std::string all = home.read(name + ".args");
        // Each argument ends with a NUL, so the text between two terminators is one argument and
        // an empty one is kept: "-p", NUL, NUL gives "-p" and "". Splitting on spaces or line
        // breaks would break up the prompt, which contains both.
        for (std::size_t start = 0, end; (end = all.find('\0', start)) != std::string::npos;
             start = end + 1) {
            list.push_back(all.substr(start, end - start));
        }
        return list;
    }
    std::string run(AIProvider provider, tervala::Duration timeout = 5s) {
        return runTask(loop, translator.run(provider, "안녕", timeout));
    }
    // Only an AIError is caught; any other exception leaves through here and fails the test.
    AIError runError(AIProvider provider, tervala::Duration timeout = 5s) {
        try {
            run(provider, timeout);
        } catch (const AIError& error) {
            return error;
        }
        // Records the failure without ending the test, so a value must still be returned;
        // notConnected merely fills that place.
        ADD_FAILURE() << "no AIError";
        return AIError::notConnected();
    }
    std::string workDir() const { return home.path + "/support/Ondara/ai"; }
    // Throws if the work folder does not exist, so call it only after a run has made it.
    // ToolHome::leftInWorkFolder gives an empty list in that case instead.
    std::vector<std::string> filesInWorkDir() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(workDir())) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    // The order of these members matters. The file system is built from home.path, the processes
    // from the loop, and the translator from both. Destruction goes the other way, so the
    // temporary home is removed last, after everything that works in it is gone.
    tervala::testing::ToolHome home;
    tervala::sim::SimEventLoop loop;
    tervala::posix::PosixChildProcesses processes{loop};
    tervala::posix::PosixFileSystem files{home.path, home.path + "/support"};
    AITranslator translator{processes, files};
    std::shared_ptr<tervala::CapturingLogSink> log = std::make_shared<tervala::CapturingLogSink>();
};

TEST(AITranslatorPrompt, IsTheFixedTextOf1161Bytes) {
    const std::string& prompt = AITranslator::prompt;
    EXPECT_EQ(prompt.size(), 1161u);
    EXPECT_EQ(std::count(prompt.begin(), prompt.end(), '\n'), 18);
    EXPECT_TRUE(prompt.starts_with("You are a professional Korean-to-English translator"));
    EXPECT_TRUE(prompt.ends_with("- Keep the same line breaks as the original."));
    EXPECT_NE(prompt.find("business communication.\nThe user message"), std::string::npos);
    EXPECT_NE(prompt.find("comment on it.\n\nTRANSLATION RULES:\n- Preserve"), std::string::npos);
    EXPECT_NE(prompt.find("remain in the output.\n\nOUTPUT RULES:\n- Output only"),
              std::string::npos);
    // The cast is needed where char is signed: byte 0xC3 would be -61 there, pass as less than
    // 0x80, and hide a character that is not ASCII.
    EXPECT_TRUE(std::all_of(prompt.begin(), prompt.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
}

TEST_F(AITranslatorTest, ClaudeGetsItsArgumentsInputFolderAndAFilteredEnvironment) {
    ::setenv("ANTHROPIC_API_KEY", "secret", 1);
    ::setenv("CLAUDECODE", "1", 1);
    ::setenv("OPENAI_KEY", "secret", 1);
    ::setenv("CODEX_API_KEY", "secret", 1);
    ::setenv("CODEX_HOME", "/codex-login", 1);  // where the tools keep their logins stays
    ::setenv("CLAUDE_CONFIG_DIR", "/claude-login", 1);
    ::setenv("MY_OPENAI_KEY", "kept", 1);
    ::setenv("anthropic_lower", "kept", 1);
    tool("claude", "echo '<text>Hello</text>'");
    // The blank edges of the source do not go to the tool; they are put back around its answer.
    // Here " \n " and "\t\n" are set aside, the tool sees only the two Korean lines with the break
    // between them, and "Hello" returns with both edges restored.
    EXPECT_EQ(runTask(loop, translator.translate(" \n 안녕\n하세요\t\n", AIProvider::claude)),
              " \n Hello\t\n");
    // The variables belong to the whole test process, so they are cleared before the checks; later
    // tests' tools would otherwise inherit them.
    for (const char* name :
         {"ANTHROPIC_API_KEY", "CLAUDECODE", "OPENAI_KEY", "CODEX_API_KEY", "CODEX_HOME",
          "CLAUDE_CONFIG_DIR", "MY_OPENAI_KEY", "anthropic_lower"}) {
        ::unsetenv(name);
    }

    EXPECT_EQ(arguments("claude"),
              (std::vector<std::string>{"-p", "--model", "haiku", "--output-format", "text",
                                        "--strict-mcp-config", "--tools", "", "--setting-sources",
                                        "", "--system-prompt", AITranslator::prompt,
                                        "--no-session-persistence"}));
    EXPECT_EQ(home.read("claude.stdin"), "<text>안녕\n하세요</text>");
    EXPECT_EQ(home.read("claude.cwd"), workDir() + "\n");
    const std::string environment = home.read("claude.env");
    // The leading line break ties each name to the start of a line. Without it, "OPENAI_KEY="
    // would be found inside "MY_OPENAI_KEY=kept", which is meant to stay.
    for (const char* gone :
         {"ANTHROPIC_API_KEY=", "CLAUDECODE=", "OPENAI_KEY=", "CODEX_API_KEY="}) {
        EXPECT_EQ(environment.find(std::string("\n") + gone), std::string::npos) << gone;
    }
    EXPECT_THAT(environment, ::testing::HasSubstr("\nCODEX_HOME=/codex-login\n"));
    EXPECT_THAT(environment, ::testing::HasSubstr("\nCLAUDE_CONFIG_DIR=/claude-login\n"));
    EXPECT_THAT(environment, ::testing::HasSubstr("MY_OPENAI_KEY=kept"));
    EXPECT_THAT(environment, ::testing::HasSubstr("anthropic_lower=kept"));
    // The folder holding the script comes first, followed by a fixed list. That list starts with
    // .local/bin of the home, where the script also lives, so the same folder appears twice.
    EXPECT_THAT(environment,
                ::testing::HasSubstr("PATH=" + home.bin() + ":" + home.path +
                                     "/.local/bin:/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin:"
                                     "/usr/sbin:/sbin\n"));
}

TEST_F(AITranslatorTest, CodexAnswerFileWinsAndIsRemoved) {
    // The answer file follows "-o" in the arguments.
    tool("codex",
         "while [ \"$1\" != -o ]; do shift; done; printf 'Hello from file\\n' > \"$2\"\n"
         "echo 'stdout noise'");
    // The line from standard output is ignored because the file holds an answer, and the file's
    // final line break is trimmed.
    EXPECT_EQ(run(AIProvider::codex), "Hello from file");
    const auto args = arguments("codex");
    ASSERT_EQ(args.size(), 12u);
    EXPECT_EQ(
        std::vector<std::string>(args.begin(), args.begin() + 9),
        (std::vector<std::string>{"exec", "--skip-git-repo-check", "--ephemeral", "-s", "read-only",
                                  "-m", "gpt-6-luna", "-c", "model_reasoning_effort=none"}));
    EXPECT_EQ(args[9], "-o");
    // The name is a random (version 4) UUID in upper case: the fixed 4 is the version digit, and
    // 8, 9, A or B the variant digit.
    EXPECT_THAT(
        args[10],
        ::testing::MatchesRegex(
            workDir() +
            "/out-[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\.txt"));
    EXPECT_EQ(args[11], "-");
    // Unlike claude, which gets the prompt as an argument, codex gets prompt and text together on
    // standard input, parted by a blank line.
    EXPECT_EQ(home.read("codex.stdin"), AITranslator::prompt + "\n\n<text>안녕</text>");
    EXPECT_TRUE(filesInWorkDir().empty());
}

TEST_F(AITranslatorTest, CodexWithoutAnAnswerFileAnswersOnStandardOutput) {
    tool("codex", "echo '  Hello  '");
    EXPECT_EQ(run(AIProvider::codex), "Hello");
}

TEST_F(AITranslatorTest, CodexRetriesOnceWithoutTheLowEffortModel) {
    tool("codex", "echo 'error: The MODEL gpt-6-luna does not exist' >&2; exit 1");
    EXPECT_EQ(runError(AIProvider::codex),
              AIError::failed("error: The MODEL gpt-6-luna does not exist"));
    const auto args = arguments("codex");
    // The second run drops "-m" and "-c" with their values, four arguments in all, so it has 12 -
    // 4 = 8. They follow the first run's in the record, at indexes 12 to 19.
    ASSERT_EQ(args.size(), 20u);  // 12 for the first run, 8 for the second
    EXPECT_EQ(std::vector<std::string>(args.begin() + 12, args.begin() + 17),
              (std::vector<std::string>{"exec", "--skip-git-repo-check", "--ephemeral", "-s",
                                        "read-only"}));
    EXPECT_EQ(args[17], "-o");
    EXPECT_NE(args[18], args[10]);  // a fresh answer file
    EXPECT_TRUE(log->messages().empty());
}

TEST_F(AITranslatorTest, ClaudeFailingOnAModelIsLoggedAndNotRetried) {
    tool("claude", "echo 'unknown model haiku' >&2; exit 1");
    EXPECT_EQ(runError(AIProvider::claude), AIError::failed("unknown model haiku"));
    // One run's worth of arguments; a retry would have appended to the record and made the count
    // larger.
    EXPECT_EQ(arguments("claude").size(), 13u);
    EXPECT_EQ(log->messages(), std::vector<std::string>{"AI claude failed: unknown model haiku"});
}

struct FailureCase {
    std::string behaviour;
    AIError expected;
};

// Exit code 0 is not enough for success: an empty or blank answer fails as "exit 0". Login wording
// is recognised on either stream and whatever its case. Otherwise the detail is the last three
// lines of what the tool said, so a to e on standard error gives "c\nd\ne". Standard output serves
// when standard error is empty, and the exit code when both are.
TEST_F(AITranslatorTest, UnsuccessfulRunsAreClassified) {
    const std::vector<FailureCase> cases = {
        {"exit 0", AIError::failed("exit 0")},
        {"echo '   ' ; exit 0", AIError::failed("exit 0")},
        {"echo 'Error: Not Logged In' >&2; exit 1", AIError::needsLogin(AIProvider::claude)},
        {"echo 'Please run /login'; exit 1", AIError::needsLogin(AIProvider::claude)},
        {"echo 'HTTP 401 Unauthorized' >&2; exit 1", AIError::needsLogin(AIProvider::claude)},
        {R"(printf 'a\nb\n\nc\nd\ne\n' >&2; exit 2)", AIError::failed("c\nd\ne")},
        {R"(printf 'one\ntwo\nthree\nfour\n'; exit 1)", AIError::failed("two\nthree\nfour")},
        {"exit 7", AIError::failed("exit 7")},
    };
    for (const auto& c : cases) {
        tool("claude", c.behaviour);
        EXPECT_EQ(runError(AIProvider::claude), c.expected) << c.behaviour;
    }
}

TEST_F(AITranslatorTest, AToolThatNeverClosesItsOutputTimesOutAndIsTerminated) {
    tool("claude", "echo started > '" + home.path + "/started'; exec sleep 30");
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(runError(AIProvider::claude, 300ms), AIError::timeout());
    // The script would sleep for 30 seconds, so returning within 3 shows that the runner did not
    // wait for it to finish.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 3s);
    EXPECT_TRUE(log->messages().empty());
}

TEST_F(AITranslatorTest, AToolThatClosesItsOutputButNeverExitsTimesOut) {
    // Closing both streams gives the runner the end of the output while the process lives on. The
    // complete "Hello" is still not accepted, because the run also waits for the exit.
    tool("claude", "echo Hello; exec >&- 2>&-; exec sleep 30");
    EXPECT_EQ(runError(AIProvider::claude, 300ms), AIError::timeout());
}

// Whether a process has ended: gone, or a zombie its new parent has not reaped yet.
bool hasEnded(const std::string& pid) {
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string fields;
    std::getline(stat, fields);
    // The process name stands in parentheses and may itself contain spaces or a parenthesis, so
    // the search is for the last one. The state letter is two characters further on: in "123 (sh)
    // Z 1" the parenthesis is at 7 and the Z at 9.
    const auto close = fields.rfind(')');
    return !stat.good() || close == std::string::npos || fields.substr(close + 2, 1) == "Z";
}

TEST_F(AITranslatorTest, AToolThatIgnoresTheTerminateRequestIsKilledWithWhatItStarted) {
    // An ignored signal stays ignored in the programs a shell starts, so the sleeping helper
    // disregards the terminate request as well. Only a kill that reaches both processes ends them,
    // and wait keeps the shell alive until then.
    tool("claude", "trap '' TERM; echo $$ > '" + home.path + "/leader'; sleep 30 & echo $! > '" +
                       home.path + "/helper'; wait");
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(runError(AIProvider::claude, 300ms), AIError::timeout());
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 1500ms);
    const std::string leader = home.read("leader"), helper = home.read("helper");
    const auto ended = [&] {
        return hasEnded(leader.substr(0, leader.find('\n'))) &&
               hasEnded(helper.substr(0, helper.find('\n')));
    };
    // Allows up to 100 × 50 ms = 5 seconds, since a killed process can take a moment to disappear
    // from /proc.
    for (int tries = 0; tries < 100 && !ended(); ++tries) {
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(ended());
}

TEST_F(AITranslatorTest, AFloodIsDrainedButItsCutAnswerIsAFailure) {
    // Writes 100 MiB to standard output and then 20,000,000 bytes to standard error. If the runner
    // stopped reading at its limit of 16,777,216 bytes (16 MiB), the tool would block on a full
    // pipe and the run would end as a timeout instead of this failure.
    tool("claude", "yes Hello | head -c 104857600; yes error | head -c 20000000 >&2");
    const AIError error = runError(AIProvider::claude, 20s);
    EXPECT_EQ(error.kind(), AIError::Kind::failed);
    EXPECT_EQ(error.detail(), "answer over 16777216 bytes");
}

TEST_F(AITranslatorTest, AnAnswerFileOverTheLimitIsAFailureAndIsRemoved) {
    // 20,000,000 bytes is above the same 16 MiB limit, here reached through the answer file while
    // standard output stays empty.
    tool("codex", R"(while [ "$1" != -o ]; do shift; done; yes Hello | head -c 20000000 > "$2")");
    const AIError error = runError(AIProvider::codex, 20s);
    EXPECT_EQ(error.kind(), AIError::Kind::failed);
    EXPECT_EQ(error.detail(), "answer over 16777216 bytes");
    EXPECT_TRUE(filesInWorkDir().empty());
}

TEST_F(AITranslatorTest, AToolThatExitsBeforeReadingItsInputDoesNotEndTheProgram) {
    // Uses home.script rather than tool(), whose recording would read the input. With 4 MiB to
    // send, more than a pipe holds by default, the runner is still writing when the reader goes
    // away; an unhandled SIGPIPE would end the test program.
    home.script("claude", "exit 3");
    const std::string large(std::size_t{4} * 1024 * 1024, 'x');
    try {
        runTask(loop, translator.run(AIProvider::claude, large, 5s));
        FAIL() << "no error";
    } catch (const AIError& error) {
        EXPECT_EQ(error, AIError::failed("exit 3"));
    }
}

TEST_F(AITranslatorTest, AToolThatCannotStartFailsAtOnce) {
    home.script("claude", "");
    // Rewriting the file keeps the execute permission that script() gave it, so the tool is still
    // found. Starting it then fails because the interpreter is missing, and the system reports
    // that with the same words as for a missing file.
    std::ofstream(home.bin() + "/claude") << "#!/nonexistent/interpreter\n";
    const AIError error = runError(AIProvider::claude);
    EXPECT_EQ(error.kind(), AIError::Kind::failed);
    EXPECT_EQ(error.detail(), "No such file or directory");
    EXPECT_EQ(log->messages(),
              std::vector<std::string>{"AI claude failed: No such file or directory"});
}

TEST_F(AITranslatorTest, NoProviderIsNotConnectedWithoutLookingForATool) {
    try {
        runTask(loop, translator.translate("안녕", std::nullopt));
        FAIL() << "no error";
    } catch (const AIError& error) {
        EXPECT_EQ(error, AIError::notConnected());
    }
}

TEST_F(AITranslatorTest, AStaleCachedPathIsDetectedAgain) {
    const std::string first = home.script("codex", "echo one");
    EXPECT_EQ(runTask(loop, translator.path(AIProvider::codex)), first);
    std::filesystem::remove(first);
    // The replacement goes to another folder, so the remembered path cannot work by chance; the
    // translator has to search again and look in .bun/bin.
    const std::string second = home.script("codex", "echo two", home.path + "/.bun/bin");
    EXPECT_EQ(runTask(loop, translator.path(AIProvider::codex)), second);
    EXPECT_EQ(run(AIProvider::codex), "two");
}

TEST_F(AITranslatorTest, AToolRemovedSinceTheLastRunIsDetectedAgain) {
    const std::string first = home.script("codex", "echo one");
    // Here the path is first found by a run, not by a call to path(), and the next run has to
    // notice by itself that the tool has gone.
    EXPECT_EQ(run(AIProvider::codex), "one");
    std::filesystem::remove(first);
    home.script("codex", "echo two", home.path + "/.bun/bin");
    EXPECT_EQ(run(AIProvider::codex), "two");
}

TEST_F(AITranslatorTest, AWorkFolderRemovedSinceTheLastRunIsMadeAgain) {
    tool("claude", "echo Hello");
    EXPECT_EQ(run(AIProvider::claude), "Hello");
    // The tool is started in this folder, so the second run can only succeed if the folder is made
    // again first.
    std::filesystem::remove_all(workDir());
    EXPECT_EQ(run(AIProvider::claude), "Hello");
    EXPECT_EQ(home.read("claude.cwd"), workDir() + "\n");
}

// The source is part of each case because it decides whether quotation marks around the answer are
// kept.
struct CleanCase {
    std::string answer;
    std::string source;
    std::string expected;
};

// Code fences, text tags and outer blanks go first, then at most one pair of double quotes,
// straight or curly. The pair stays if the source is itself quoted, even in the other style.
// Blanks inside a removed pair stay, so "\" Hello \"" gives " Hello ". A lone quote is no pair and
// is left as it is, and single quotes are not touched.
TEST(AITranslatorClean, TidiesTheAnswer) {
    const std::vector<CleanCase> cases = {
        {"<text>Hello</text>", "안녕", "Hello"},
        {"  <text>\nHello\n</text>\n", "안녕", "Hello"},
        {"```text\nHello\nWorld\n```", "안녕", "Hello\nWorld"},
        {"```\nHello\n```", "안녕", "Hello"},
        {"\"Hello\"", "안녕", "Hello"},
        {"\"Hello\"", "\u201C안녕\u201D", "\"Hello\""},
        {"\"Hello\"", "\"안녕\"", "\"Hello\""},
        {"\u201CHello\u201D", "안녕", "Hello"},
        {"\"", "안녕", "\""},
        {"\"\"", "안녕", ""},
        {"'Hello'", "안녕", "'Hello'"},
        {R"(""Hello"")", "", "\"Hello\""},
        {"\" Hello \"", "안녕", " Hello "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AITranslator::clean(c.answer, c.source), c.expected) << c.answer;
    }
}

}  // namespace
