#include "engines/TaskRunner.h"
#include "settings/SettingsScene.h"

using namespace std::chrono_literals;

namespace tervala::testing {
namespace {

// The quick translation's model folder, picked in the settings window's folder dialog on a
// desktop whose translation service takes one.
class ModelFolderTest : public SettingsScene {
protected:
    static constexpr const char* mine = "/home/user/models/opus-mt-ko-en";
    static constexpr const char* other = "/home/user/models/newer";

    void SetUp() override {
        SettingsScene::SetUp();
        service().modelFoldersOffered = true;
        service().modelFolders = {mine, other};
        service().folderCheckTime = 2s;
    }

    sim::SimTranslationService& service() { return desktop.simTranslation; }
    sim::SimFolderChooser& dialog() { return desktop.simFolderChooser; }
    std::optional<std::string> stored() {
        return desktop.memoryDefaults.string(TranslationService::modelFolderKey);
    }
    // Picks the folder in the dialog the window's button opens and waits out the check.
    void pick(const std::string& folder) {
        ASSERT_TRUE(window().click("폴더 고르기…"));
        settle();
        ASSERT_TRUE(dialog().isOpen());
        dialog().choose(folder);
        desktop.simLoop.advance(service().folderCheckTime);
    }
    // The folder the next quick translation runs with.
    std::optional<std::string> folderOfNextTranslation() {
        runTask(desktop.simLoop, translator.translate("안녕하세요"));
        return service().requests.back().modelFolder;
    }
};

TEST_F(ModelFolderTest, APickedFolderIsCheckedThenUsedAtOnceAndKept) {
    settings.show();
    EXPECT_TRUE(shows("text \"기본 위치 (받은 언어팩)\""));
    EXPECT_FALSE(shows("button \"기본 위치로\""));
    EXPECT_EQ(folderOfNextTranslation(), std::nullopt);

    ASSERT_TRUE(window().click("폴더 고르기…"));
    settle();
    ASSERT_EQ(dialog().openings.size(), 1u);
    EXPECT_EQ(dialog().openings[0].title, "번역 모델 폴더 고르기");
    dialog().choose(mine);
    desktop.simLoop.advance(1s);
    EXPECT_TRUE(shows("text \"모델을 확인하는 중…\""));
    EXPECT_FALSE(shows("button \"폴더 고르기…\""));
    EXPECT_EQ(stored(), std::nullopt);

    desktop.simLoop.advance(1s);
    EXPECT_EQ(stored(), mine);
    EXPECT_TRUE(shows("button \"기본 위치로\""));
    EXPECT_TRUE(shows("models/\u200Bopus-mt-ko-en"));
    // Warmed up with the new model as at launch, before any press.
    EXPECT_EQ(service().requests.back().modelFolder, mine);
    EXPECT_EQ(folderOfNextTranslation(), mine);

    // The dialog opens where the folder in use is.
    pick(other);
    EXPECT_EQ(dialog().openings.back().start, mine);
    EXPECT_EQ(folderOfNextTranslation(), other);
}

TEST_F(ModelFolderTest, ACancelledDialogChangesNothing) {
    desktop.memoryDefaults.set(TranslationService::modelFolderKey, std::string(mine));
    service().modelFolder = mine;
    SettingsWindow reopened{modelPorts(), windowPorts(), host()};
    reopened.show();
    EXPECT_TRUE(shows("models/\u200Bopus-mt-ko-en"));
    const std::size_t sessions = service().sessions.size();

    ASSERT_TRUE(window().click("폴더 고르기…"));
    settle();
    // A second click while the dialog is open opens no other.
    ASSERT_TRUE(window().click("폴더 고르기…"));
    settle();
    EXPECT_EQ(dialog().openings.size(), 1u);
    dialog().cancel();
    desktop.simLoop.advance(5s);

    EXPECT_EQ(stored(), mine);
    EXPECT_EQ(service().sessions.size(), sessions);
    EXPECT_FALSE(shows("text \"모델을 확인하는 중…\""));
    EXPECT_EQ(folderOfNextTranslation(), mine);
}

TEST_F(ModelFolderTest, AFolderWithoutAModelIsRefusedAndThePreviousModelKeepsTranslating) {
    settings.show();
    pick(mine);
    pick("/home/user/Pictures");

    EXPECT_EQ(stored(), mine);
    EXPECT_TRUE(
        shows("text \"이 폴더의 번역 모델은 쓸 수 없습니다. 전에 쓰던 모델로 계속 "
              "번역합니다.\\n/home/user/Pictures: no model here (missing config.json)\""));
    EXPECT_TRUE(shows("models/\u200Bopus-mt-ko-en"));
    EXPECT_EQ(folderOfNextTranslation(), mine);

    // The next good pick clears the message.
    pick(other);
    EXPECT_FALSE(shows("쓸 수 없습니다"));
}

TEST_F(ModelFolderTest, WithNoModelAnywhereTheRefusalDoesNotPromiseOne) {
    service().packStatus = LanguageStatus::supported;
    settings.show();
    pick("/tmp/empty");
    EXPECT_TRUE(
        shows("text \"이 폴더의 번역 모델은 쓸 수 없습니다.\\n/tmp/empty: no model here "
              "(missing config.json)\""));
    EXPECT_TRUE(shows("button \"받기\""));
}

TEST_F(ModelFolderTest, ATranslationUnderWayFinishesWithTheModelItStartedWith) {
    settings.show();
    service().latency = 1s;
    service().folderCheckTime = 0s;
    settle();
    std::optional<std::string> english;
    auto translation = [&]() -> Task<void> {
        english = co_await translator.translate("안녕하세요\n감사합니다");
    };
    spawn(desktop.simLoop, translation());
    desktop.simLoop.advance(500ms);
    pick(mine);
    desktop.simLoop.advance(3s);

    EXPECT_EQ(english, "Hello\nThank you");
    for (const auto& request : service().requests) {
        if (request.line != "안녕하세요") {
            EXPECT_EQ(request.modelFolder, std::nullopt) << request.line;
        }
    }
    EXPECT_EQ(service().requests.back().line, "감사합니다");
    EXPECT_EQ(folderOfNextTranslation(), mine);
}

TEST_F(ModelFolderTest, TheDefaultLocationComesBack) {
    settings.show();
    pick(mine);
    ASSERT_TRUE(window().click("기본 위치로"));
    desktop.simLoop.advance(2s);

    EXPECT_EQ(stored(), std::nullopt);
    EXPECT_TRUE(shows("text \"기본 위치 (받은 언어팩)\""));
    EXPECT_FALSE(shows("button \"기본 위치로\""));
    EXPECT_EQ(folderOfNextTranslation(), std::nullopt);
}

TEST_F(ModelFolderTest, ADesktopWhoseServiceFindsItsOwnModelShowsNoFolder) {
    service().modelFoldersOffered = false;
    settings.show();
    EXPECT_FALSE(shows("모델 폴더"));
}

}  // namespace
}  // namespace tervala::testing
