#include "Tervala/engines/AIProvider.h"

#include <gtest/gtest.h>

#include "Tervala/engines/AIError.h"
#include "engines/TaskRunner.h"
#include "platform/sim/SimPlatform.h"

using namespace std::chrono_literals;
using tervala::AIError;
using tervala::AIProvider;
using tervala::testing::runTask;

namespace {

TEST(AIProvider, NamesAndRawValues) {
    EXPECT_EQ(AIProvider::allCases[0], AIProvider::claude);
    EXPECT_EQ(AIProvider(AIProvider::claude).rawValue(), "claude");
    EXPECT_EQ(AIProvider(AIProvider::codex).id(), "codex");
    EXPECT_EQ(AIProvider(AIProvider::claude).displayName(), "Claude Code");
    EXPECT_EQ(AIProvider(AIProvider::codex).displayName(), "Codex (ChatGPT)");
    EXPECT_EQ(AIProvider::fromRawValue("codex"), AIProvider::codex);
    for (const char* other : {"Claude", "codex ", "", "gpt"}) {
        EXPECT_EQ(AIProvider::fromRawValue(other), std::nullopt) << other;
    }
}

TEST(AIProvider, SelectedLivesUnderQualityProvider) {
    tervala::MemoryDefaults defaults;
    EXPECT_EQ(AIProvider::selected(defaults), std::nullopt);
    AIProvider::setSelected(defaults, AIProvider::codex);
    EXPECT_EQ(defaults.string("qualityProvider"), "codex");
    EXPECT_EQ(AIProvider::selected(defaults), AIProvider::codex);
    defaults.set("qualityProvider", "Claude");
    EXPECT_EQ(AIProvider::selected(defaults), std::nullopt);
    EXPECT_EQ(defaults.string("qualityProvider"), "Claude");  // read, never corrected
    defaults.set("qualityProvider", std::int64_t{1});
    EXPECT_EQ(AIProvider::selected(defaults), std::nullopt);
    AIProvider::setSelected(defaults, std::nullopt);
    EXPECT_EQ(defaults.object("qualityProvider"), std::nullopt);
}

TEST(AIError, MessagesAreTheUsersOwn) {
    const std::vector<std::pair<AIError, std::string>> cases = {
        {AIError::notFound(AIProvider::codex),
         "Codex (ChatGPT)을(를) 찾지 못했습니다. 설치되어 있는지 확인하십시오"},
        {AIError::notFound(AIProvider::claude),
         "Claude Code을(를) 찾지 못했습니다. 설치되어 있는지 확인하십시오"},
        {AIError::needsLogin(AIProvider::claude),
         "Claude Code 로그인이 필요합니다 (터미널에서 claude 를 실행하고 /login)"},
        {AIError::needsLogin(AIProvider::codex),
         "Codex (ChatGPT) 로그인이 필요합니다 (터미널에서 codex login)"},
        {AIError::failed("boom"), "AI 번역에 실패했습니다. 잠시 뒤에 다시 누르십시오"},
        {AIError::failed(""), "AI 번역에 실패했습니다. 잠시 뒤에 다시 누르십시오"},
        {AIError::notConnected(), "고품질 번역을 쓰려면 설정에서 AI를 고르십시오"},
        {AIError::timeout(), "AI 응답이 너무 오래 걸려 그대로 두었습니다"},
    };
    for (const auto& [error, message] : cases) {
        EXPECT_EQ(std::string(error.what()), message);
        EXPECT_EQ(error.errorDescription(), message);
    }
}

// Detection on the simulated desktop, where the login shell is a scripted tool too.
class DetectPathTest : public ::testing::Test {
protected:
    std::optional<std::string> detect(AIProvider provider) {
        return runTask(desktop.simLoop,
                       provider.detectPath(desktop.simProcesses, desktop.simFiles));
    }
    void installFile(const std::string& path, bool executable) {
        desktop.simFiles.files[path] = {"", executable};
    }
    void shellAnswers(std::string output, tervala::Duration delay = 0s) {
        tervala::sim::SimTool shell;
        shell.answer = std::move(output);
        shell.delay = delay;
        desktop.simProcesses.install("/bin/zsh", shell);
    }
    std::size_t shellRuns() const { return desktop.simProcesses.started.size(); }

    tervala::sim::SimPlatform desktop;
    const std::string home = desktop.simFiles.home;
};

TEST_F(DetectPathTest, TheFirstFolderWinsWithoutAShell) {
    installFile(home + "/.local/bin/claude", true);
    installFile("/opt/homebrew/bin/claude", true);
    EXPECT_EQ(detect(AIProvider::claude), home + "/.local/bin/claude");
    EXPECT_EQ(shellRuns(), 0u);
}

TEST_F(DetectPathTest, AFileThatIsNotExecutableIsPassedOver) {
    installFile("/usr/local/bin/codex", false);
    installFile(home + "/.bun/bin/codex", true);
    EXPECT_EQ(detect(AIProvider::codex), home + "/.bun/bin/codex");
}

TEST_F(DetectPathTest, TheLoginShellIsAskedLast) {
    installFile("/nix/bin/claude", true);
    shellAnswers("Welcome back!\n\n/nix/bin/claude \t\n");
    EXPECT_EQ(detect(AIProvider::claude), "/nix/bin/claude");
    ASSERT_EQ(shellRuns(), 1u);
    const auto& shell = desktop.simProcesses.started[0];
    EXPECT_EQ(shell.executable, "/bin/zsh");
    EXPECT_EQ(shell.arguments, (std::vector<std::string>{"-lic", "command -v claude"}));
    EXPECT_FALSE(shell.captureStandardError);
    EXPECT_FALSE(shell.standardInput.has_value());
}

TEST_F(DetectPathTest, ShellAnswersThatAreNotAnExecutablePathGiveAbsent) {
    installFile("/nix/bin/notexec", false);
    for (const std::string answer : {"claude: aliased to npx claude\n", "claude () {\n  npx\n}\n",
                                     "", "/nix/bin/missing\n", "/nix/bin/notexec\n"}) {
        shellAnswers(answer);
        EXPECT_EQ(detect(AIProvider::claude), std::nullopt) << answer;
    }
}

TEST_F(DetectPathTest, NoShellOrOneThatCannotStartGivesAbsent) {
    EXPECT_EQ(detect(AIProvider::codex), std::nullopt);  // nothing at /bin/zsh
    desktop.simProcesses.shell.reset();
    EXPECT_EQ(detect(AIProvider::codex), std::nullopt);
}

TEST_F(DetectPathTest, AShellThatHangsIsTerminatedAfterTenSeconds) {
    installFile("/nix/bin/codex", true);
    tervala::sim::SimTool hung;
    hung.answer = "/nix/bin/codex\n";
    hung.neverClosesOutput = true;
    desktop.simProcesses.install("/bin/zsh", hung);
    EXPECT_EQ(detect(AIProvider::codex), std::nullopt);
    EXPECT_EQ(desktop.simLoop.now(), 10s);
    EXPECT_EQ(desktop.simProcesses.terminateRequests, 1);

    shellAnswers("/nix/bin/codex\n", 9s);
    EXPECT_EQ(detect(AIProvider::codex), "/nix/bin/codex");
}

}  // namespace
