#include <gmock/gmock.h>

#include "settings/SettingsScene.h"

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::HasSubstr;

namespace tervala::testing {
namespace {

using PackState = Translator::PackState;

class SettingsModelTest : public SettingsScene {
protected:
    void SetUp() override {
        SettingsScene::SetUp();
        model().onChange = [this] { ++changes; };
    }
    void refresh() {
        spawn(desktop.simLoop, model().refresh());
        settle();
    }
    // Lines the on-device service translated, the warm-up's included.
    std::size_t translations() const { return desktop.simTranslation.requests.size(); }

    int changes = 0;
};

TEST_F(SettingsModelTest, TheFirstRefreshAlwaysTellsButDoesNotWarmUp) {
    EXPECT_EQ(model().pack(), std::nullopt);
    refresh();
    EXPECT_EQ(model().pack(), PackState::installed);
    EXPECT_TRUE(model().trusted());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(translations(), 0u);

    refresh();
    EXPECT_EQ(changes, 1);
}

TEST_F(SettingsModelTest, APackArrivingWhileWatchedIsWarmedUpOnce) {
    desktop.simTranslation.packStatus = LanguageStatus::supported;
    settings.show();
    settle();
    ASSERT_EQ(model().pack(), PackState::needsDownload);
    ASSERT_TRUE(window().click("받기"));
    desktop.simTranslation.downloadTime = 10min;
    settle();
    EXPECT_TRUE(model().downloading());

    desktop.simTranslation.packStatus = LanguageStatus::installed;  // arrives by other means
    desktop.simLoop.advance(1500ms);
    EXPECT_EQ(model().pack(), PackState::installed);
    EXPECT_FALSE(model().downloading());
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(translations(), 1u);

    desktop.simLoop.advance(3s);
    EXPECT_EQ(translations(), 1u);
    EXPECT_EQ(changes, 2);
}

TEST_F(SettingsModelTest, TheLoginItemAloneChangesWithoutTelling) {
    refresh();
    desktop.simLoginItems.currentStatus = LoginItemService::Status::enabled;
    refresh();
    EXPECT_TRUE(model().launchAtLogin());
    EXPECT_EQ(changes, 1);
}

TEST_F(SettingsModelTest, TheLoginSwitchShowsWhatTheSystemReadsBack) {
    model().setLaunchAtLogin(true);
    EXPECT_TRUE(model().launchAtLogin());

    desktop.simLoginItems.unregisterError = "Operation not permitted";
    model().setLaunchAtLogin(false);
    EXPECT_TRUE(model().launchAtLogin());
    EXPECT_THAT(log->messages(), Contains("login item: Operation not permitted"));

    desktop.simLoginItems.unregisterError.reset();
    desktop.simLoginItems.needsApproval = true;
    model().setLaunchAtLogin(false);
    model().setLaunchAtLogin(true);
    EXPECT_FALSE(model().launchAtLogin());
    EXPECT_EQ(changes, 0);
}

TEST_F(SettingsModelTest, AFailedDownloadSaysSoAndAnotherPressRetries) {
    desktop.simTranslation.packStatus = LanguageStatus::supported;
    desktop.simTranslation.downloadRefused = true;
    settings.show();
    settle();
    ASSERT_TRUE(window().click("받기"));
    settle();
    EXPECT_EQ(model().downloadMessage(),
              "받지 못했습니다. 아래 '시스템 설정에서 받기'로도 받을 수 있습니다.");
    EXPECT_FALSE(model().downloading());
    EXPECT_THAT(log->messages(),
                Contains(HasSubstr("prepareTranslation failed: The download was cancelled")));

    desktop.simTranslation.downloadRefused = false;
    desktop.simTranslation.downloadTime = 30s;
    ASSERT_TRUE(window().click("받기"));
    EXPECT_EQ(model().downloadMessage(), std::nullopt);
    EXPECT_TRUE(model().downloading());
    desktop.simLoop.advance(30s);
    EXPECT_EQ(model().pack(), PackState::installed);
    EXPECT_FALSE(model().downloading());
}

TEST_F(SettingsModelTest, ChoosingNoToolClearsTheChoiceAndTestsNothing) {
    model().chooseAI(AIProvider::claude);
    settle();
    model().chooseAI(std::nullopt);
    const auto started = desktop.simProcesses.started.size();
    settle();
    EXPECT_EQ(desktop.memoryDefaults.string("qualityProvider"), std::nullopt);
    EXPECT_EQ(model().aiProvider(), std::nullopt);
    EXPECT_EQ(model().aiMessage(), std::nullopt);
    EXPECT_FALSE(model().aiChecking());
    EXPECT_EQ(desktop.simProcesses.started.size(), started);
    EXPECT_EQ(changes, 2);
}

TEST_F(SettingsModelTest, CheckingWithoutAToolChangesNothing) {
    model().checkAI();
    settle();
    EXPECT_FALSE(model().aiChecking());
    EXPECT_EQ(model().aiMessage(), std::nullopt);
    EXPECT_TRUE(desktop.simProcesses.started.empty());
}

TEST_F(SettingsModelTest, TheConnectionTestShowsTheAnswerOrTheError) {
    sim::SimTool tool;
    tool.answer = "Connected.\n";
    tool.delay = 4s;
    installTool("claude", tool);
    model().chooseAI(AIProvider::claude);
    settle();
    EXPECT_TRUE(model().aiChecking());
    desktop.simLoop.advance(4s);
    EXPECT_FALSE(model().aiChecking());
    EXPECT_EQ(model().aiMessage(),
              (SettingsModel::AIMessage{
                  true, "연결되었습니다. 시험 번역: “연결되었습니다” → “Connected.”"}));

    model().chooseAI(AIProvider::codex);
    desktop.simLoop.advance(20s);
    EXPECT_EQ(model().aiMessage(),
              (SettingsModel::AIMessage{false, AIError::notFound(AIProvider::codex).what()}));
}

TEST_F(SettingsModelTest, TheConnectionTestGivesUpAfterNinetySeconds) {
    sim::SimTool tool;
    tool.neverExits = true;
    installTool("claude", tool);
    model().chooseAI(AIProvider::claude);
    desktop.simLoop.advance(89s);
    EXPECT_TRUE(model().aiChecking());
    desktop.simLoop.advance(2s);
    EXPECT_FALSE(model().aiChecking());
    EXPECT_EQ(model().aiMessage(), (SettingsModel::AIMessage{false, AIError::timeout().what()}));
}

TEST_F(SettingsModelTest, DetectionFindsEachToolInOrder) {
    installTool("codex", {});
    model().detectAI();
    desktop.simLoop.advance(30s);
    EXPECT_EQ(model().aiInstalled(), (std::map<AIProvider::Value, bool>{
                                         {AIProvider::claude, false}, {AIProvider::codex, true}}));
}

TEST_F(SettingsModelTest, TheLanguagePaneOpensAtItsAddress) {
    SettingsModel::openLanguageSettings(desktop.simWorkspace, desktop.desktopConventions);
    EXPECT_EQ(desktop.simWorkspace.openedURLs,
              (std::vector<std::string>{
                  "x-apple.systempreferences:com.apple.Localization-Settings.extension"}));
}

}  // namespace
}  // namespace tervala::testing
