#include "settings/SettingsScene.h"

using namespace std::chrono_literals;

namespace tervala::testing {
namespace {

using Slot = Shortcut::Slot;

class SettingsViewTest : public SettingsScene {
protected:
    void open() {
        settings.show();
        settle();
    }
    // The lines of the outline from the one holding start up to the next line holding end.
    std::string between(const std::string& start, const std::string& end) {
        const std::string all = outline();
        const auto from = all.find(start);
        return from == std::string::npos ? "" : all.substr(from, all.find(end, from) - from);
    }
    std::string quickRow() { return between("\"빠른 번역\"", "divider"); }
    std::string qualityRow() { return between("\"고품질 번역 (AI)\"", "picker"); }
};

TEST_F(SettingsViewTest, EachReadinessStateShowsItsStepsAndControls) {
    struct Case {
        bool trusted;
        LanguageStatus pack;
        bool downloading;
        std::vector<std::string> shown;
        std::vector<std::string> hidden;
    };
    const std::vector<Case> cases = {
        {true,
         LanguageStatus::installed,
         false,
         {"symbol \"checkmark.circle.fill\" callout green", "\"권한과 언어팩이 준비되었습니다.\""},
         {"시작하기", "설정 열기", "상태 항목을 보여 줄 곳이 없습니다"}},
        {false,
         LanguageStatus::installed,
         false,
         {"시작하기", "text \"1\"", "button \"설정 열기\"", "symbol \"checkmark\"",
          "\"받아 두었습니다.\""},
         {"준비되었습니다", "button \"받기\"", "시스템 설정에서 받기"}},
        {true,
         LanguageStatus::supported,
         false,
         {"\"켜져 있습니다.\"", "text \"2\"", "button \"받기\"", "link \"시스템 설정에서 받기\"",
          "처음 한 번만 받으면 됩니다"},
         {"설정 열기", "progress"}},
        {true,
         LanguageStatus::supported,
         true,
         {"progress", "text \"받는 중…\" callout secondary", "받고 있습니다(보통 1~2분)",
          "link \"시스템 설정에서 받기\""},
         {"button \"받기\""}},
        {true,
         LanguageStatus::unsupported,
         false,
         {"시작하기", "macOS를 최신 버전으로 올리십시오.", "\"켜져 있습니다.\""},
         {"준비되었습니다", "button \"받기\"", "시스템 설정에서 받기"}},
    };
    open();
    for (const auto& c : cases) {
        desktop.simPermission.trusted = c.trusted;
        desktop.simTranslation.packStatus = c.pack;
        desktop.simTranslation.downloadTime = 1h;
        desktop.simLoop.advance(1500ms);
        if (c.downloading) {
            window().click("받기");
        }
        const std::string screen = outline();
        for (const auto& line : c.shown) {
            EXPECT_NE(screen.find(line), std::string::npos) << line << '\n' << screen;
        }
        for (const auto& line : c.hidden) {
            EXPECT_EQ(screen.find(line), std::string::npos) << line << '\n' << screen;
        }
    }
}

TEST_F(SettingsViewTest, ADesktopWithoutAStatusAreaIsToldHowToComeBack) {
    const std::string note = "이 데스크톱에는 상태 항목을 보여 줄 곳이 없습니다.";
    desktop.simStatusBar.hasStatusArea = false;
    open();
    EXPECT_NE(outline().find("symbol \"exclamationmark.triangle.fill\" callout orange"),
              std::string::npos)
        << outline();
    EXPECT_NE(outline().find(note + "\\n프로그램을 다시 실행하면 이 창이 열립니다."),
              std::string::npos)
        << outline();
}

// Where the desktop binds keys itself each shortcut shows the line for its configuration, and
// what the desktop lacks stands above, a warning line each.
TEST_F(SettingsViewTest, ADesktopThatBindsKeysItselfShowsTheLinesAndItsLimits) {
    desktop.simHotKeys.bindsKeysItself = true;
    desktop.simWorkspace.limits = {"no clipboard here", "no toast here"};
    open();
    const Shortcut quick = Shortcut::defaultShortcut(Slot::quick, desktop.conventions());
    EXPECT_NE(quickRow().find("\"데스크톱 설정에 이 줄을 넣으십시오:\""), std::string::npos)
        << quickRow();
    EXPECT_NE(quickRow().find("bind " + std::to_string(quick.keyCode) + " " +
                              std::to_string(quick.modifiers) + " press 1"),
              std::string::npos)
        << quickRow();
    EXPECT_NE(qualityRow().find("press 2"), std::string::npos) << qualityRow();
    for (const std::string& limit : desktop.simWorkspace.limits) {
        EXPECT_NE(outline().find(limit), std::string::npos) << outline();
    }
}

// A desktop's answer that comes while the window is open (a dialog refused, a session closed)
// shows at the next refresh, and goes when the desktop takes it back.
TEST_F(SettingsViewTest, ALimitThatChangesWhileTheWindowIsOpenShowsAtTheNextRefresh) {
    open();
    desktop.simWorkspace.limits = {"the session was closed"};
    desktop.simLoop.advance(SettingsModel::pollingInterval);
    EXPECT_NE(outline().find("the session was closed"), std::string::npos) << outline();
    desktop.simWorkspace.limits.clear();
    desktop.simLoop.advance(SettingsModel::pollingInterval);
    EXPECT_EQ(outline().find("the session was closed"), std::string::npos) << outline();
}

TEST_F(SettingsViewTest, BeforeTheFirstRefreshThePackIsBeingChecked) {
    settings.show();
    const std::string first = desktop.simWindows.outline();
    EXPECT_NE(first.find("\"확인하는 중…\""), std::string::npos) << first;
    EXPECT_EQ(first.find("button \"받기\""), std::string::npos);
}

TEST_F(SettingsViewTest, AFailedDownloadShowsItsMessageBeforeTheLink) {
    desktop.simTranslation.packStatus = LanguageStatus::supported;
    desktop.simTranslation.downloadRefused = true;
    open();
    window().click("받기");
    EXPECT_NE(
        between("padding leading 34", "단축키")
            .find("text \"받지 못했습니다. 아래 '시스템 설정에서 받기'로도 받을 수 있습니다.\" "
                  "callout orange\n          link \"시스템 설정에서 받기\""),
        std::string::npos)
        << outline();
    // The service's own reason follows, on a line of its own.
    EXPECT_NE(between("link \"시스템 설정에서 받기\"", "단축키")
                  .find("text \"The download was cancelled\" callout secondary"),
              std::string::npos)
        << outline();
    ASSERT_TRUE(window().click("시스템 설정에서 받기"));
    EXPECT_EQ(desktop.simWorkspace.openedURLs.back(),
              "x-apple.systempreferences:com.apple.Localization-Settings.extension");
}

TEST_F(SettingsViewTest, TheDownloadShowsItsShareAndSizeAsTheServiceReportsThem) {
    desktop.simTranslation.packStatus = LanguageStatus::supported;
    desktop.simTranslation.downloadTime = 1h;
    open();
    window().click("받기");
    EXPECT_NE(outline().find("text \"받는 중…\" callout secondary"), std::string::npos);
    desktop.simTranslation.progress = LanguagePackProgress{12'300'000, 29'100'000};
    desktop.simLoop.advance(SettingsModel::pollingInterval);
    EXPECT_NE(outline().find("text \"받는 중… 42% (12.3 MB / 29.1 MB)\" callout secondary"),
              std::string::npos)
        << outline();

    desktop.simTranslation.progress = LanguagePackProgress{29'100'000, 29'100'000};
    desktop.simLoop.advance(1h);
    EXPECT_NE(outline().find("\"권한과 언어팩이 준비되었습니다.\""), std::string::npos)
        << outline();
    EXPECT_EQ(model().downloadProgress(), std::nullopt);
}

TEST_F(SettingsViewTest, AMessageShowsOnlyUnderItsOwnRow) {
    open();
    window().click("바꾸기");  // the quick row's comes first
    press(keyA);
    window().click("취소");
    model().toggleRecording(Slot::quality);
    press(keyA);
    EXPECT_NE(qualityRow().find("누르십시오\" callout orange"), std::string::npos) << outline();
    EXPECT_NE(quickRow().find("\"맥 안에서 바로 번역합니다"), std::string::npos) << outline();
}

TEST_F(SettingsViewTest, TheRowBeingRecordedWaitsForAKeyAndTheOtherStaysAsItIs) {
    open();
    model().toggleRecording(Slot::quality);
    press(keyK, EventFlags::control | EventFlags::option);
    model().toggleRecording(Slot::quick);

    EXPECT_NE(quickRow().find("\"새 단축키를 누르십시오…\""), std::string::npos);
    EXPECT_NE(quickRow().find("button \"취소\""), std::string::npos);
    EXPECT_EQ(quickRow().find("기본값"), std::string::npos);
    EXPECT_NE(qualityRow().find("\"⌃⌥K\""), std::string::npos) << qualityRow();
    EXPECT_NE(qualityRow().find("button \"바꾸기\""), std::string::npos);
    EXPECT_NE(qualityRow().find("button \"기본값\""), std::string::npos);

    press(SettingsModel::escapeKeyCode);
    ASSERT_TRUE(window().click("기본값"));
    EXPECT_FALSE(shows("기본값"));
}

// The user switches to Dvorak with the window open: the shortcut is named in it at the next
// refresh, without reopening the window.
TEST_F(SettingsViewTest, ALayoutChangeNamesTheShortcutsAnew) {
    open();
    model().toggleRecording(Slot::quality);
    press(keyK, EventFlags::control | EventFlags::option);
    ASSERT_NE(qualityRow().find("\"⌃⌥K\""), std::string::npos) << qualityRow();
    desktop.simInputSources.current = sim::SimInputSources::dvorak;
    desktop.simInputSources.asciiCapableLayout = sim::SimInputSources::dvorak;
    desktop.simLoop.advance(SettingsModel::pollingInterval + 200ms);
    EXPECT_NE(qualityRow().find("\"⌃⌥T\""), std::string::npos) << qualityRow();
}

TEST_F(SettingsViewTest, ProvidersFoundMissingCannotBeChosen) {
    sim::SimTool codex;
    codex.delay = 1s;
    installTool("codex", codex);
    settings.show();
    const std::string before = desktop.simWindows.outline();
    EXPECT_NE(before.find("item \"Claude Code · Claude Haiku\" = \"claude\"\n"), std::string::npos)
        << before;
    EXPECT_NE(before.find("item \"Codex (ChatGPT) · GPT-6-Luna\" = \"codex\"\n"),
              std::string::npos);

    desktop.simLoop.advance(30s);
    EXPECT_TRUE(shows("item \"Claude Code (설치되어 있지 않음)\" = \"claude\" disabled"));
    EXPECT_FALSE(window().choose("쓸 AI", "Claude Code (설치되어 있지 않음)"));

    ASSERT_TRUE(window().choose("쓸 AI", "Codex (ChatGPT) · GPT-6-Luna"));
    EXPECT_TRUE(shows("picker \"쓸 AI\" = \"codex\""));
    EXPECT_TRUE(shows("progress"));
    desktop.simLoop.advance(1s);
    EXPECT_TRUE(shows("button \"연결 확인\""));
    EXPECT_TRUE(shows("\" callout green"));

    ASSERT_TRUE(window().choose("쓸 AI", "쓰지 않음"));
    EXPECT_FALSE(shows("연결 확인"));
    EXPECT_TRUE(shows("\"API 키 없이 구독 중인 요금제를 씁니다."));
}

TEST_F(SettingsViewTest, AToolInstalledWhileTheWindowIsOpenCanBeChosenSoon) {
    settings.show();
    desktop.simLoop.advance(30s);
    ASSERT_TRUE(shows("item \"Claude Code (설치되어 있지 않음)\" = \"claude\" disabled"));
    installTool("claude", sim::SimTool{});
    desktop.simLoop.advance(SettingsModel::pollingInterval + 200ms);
    EXPECT_TRUE(shows("item \"Claude Code · Claude Haiku\" = \"claude\"\n")) << outline();
}

TEST_F(SettingsViewTest, ThePlaceholderNamesTheQuickShortcutUntilSomethingIsTyped) {
    open();
    model().toggleRecording(Slot::quality);
    press(keyK, EventFlags::control | EventFlags::option);
    const std::string placeholder =
        "placeholder \"'안녕하세요'를 쓰고 Option(⌥) + Tab 키를 눌러 보십시오\"";
    EXPECT_TRUE(shows(placeholder));

    ASSERT_TRUE(window().focusEditor());
    desktop.simWindows.type(u"가");
    EXPECT_FALSE(shows("placeholder"));
    press(51);  // Delete
    EXPECT_TRUE(shows(placeholder));
}

TEST_F(SettingsViewTest, TheTryOutEditorIsTheKeyWindowsOwnTextView) {
    open();
    ASSERT_TRUE(window().focusEditor());
    EXPECT_EQ(desktop.windows().keyWindow()->firstResponder(), window().editor());
}

TEST_F(SettingsViewTest, TheLoginToggleShowsWhatTheModelReadsBack) {
    open();
    ASSERT_TRUE(window().switchToggle("로그인할 때 자동 실행"));
    EXPECT_TRUE(shows("toggle \"로그인할 때 자동 실행\" on"));
    desktop.simLoginItems.unregisterError = "denied";
    ASSERT_TRUE(window().switchToggle("로그인할 때 자동 실행"));
    EXPECT_TRUE(shows("toggle \"로그인할 때 자동 실행\" on"));
}

}  // namespace
}  // namespace tervala::testing
