/*
 * Runs the whole program on a simulated platform that follows the Linux desktop conventions, and
 * checks the texts it shows and the keys it sends. The fixture prepares the simulated platform,
 * launches the program on it and lets simulated time pass. A test then changes that shared state
 * or works the menu and the settings window, settles the loop, and reads the result back from the
 * same platform. Texts are checked through tables of cases that run against the live fixture.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Tervala/app/Program.h"
#include "platform/DesktopConventions.h"
#include "platform/sim/SimPlatform.h"
#include "platform/sim/SimUserKeyboard.h"
#include "testing/CaseName.h"

namespace tervala::testing {
namespace {

using namespace std::chrono_literals;

constexpr std::uint16_t aKey = 0;
constexpr std::uint16_t copyKey = 8;
constexpr std::uint16_t pasteKey = 9;
constexpr std::uint16_t space = 49;
constexpr std::uint16_t home = 115;

// The whole program on a simulated desktop that keeps the Linux conventions, set up and
// launched before. Public, so that the rows of a table can look where they need.
class LinuxDesktop : public ::testing::Test {
public:
    LinuxDesktop() {
        sim.desktopConventions = DesktopConventions::linuxDesktop();
        sim.simPermission.trusted = true;
        sim.simTranslation.packStatus = LanguageStatus::installed;
        sim.memoryDefaults.set(AppDelegate::didFirstLaunchKey, true);
        // The program is built only now, after the conventions and the stored defaults are in
        // place, so it does not start with other values.
        program.emplace(sim);
        program->launch();
        settle();
    }

    // Moves the simulated clock on by one second, which runs queued work and shorter delays
    // without a real wait.
    void settle() { sim.simLoop.advance(1s); }
    sim::SimStatusItem& statusItem() { return *sim.simStatusBar.items.at(0); }
    std::string settingsOutline() {
        program->settingsWindow().show();
        settle();
        return sim.simWindows.outline();
    }
    std::string menuText() {
        std::string text;
        for (const MenuItem& item : statusItem().open().items) {
            text += item.title + "\n";
        }
        return text;
    }
    // Starts recording with the button in the front window, then presses a key without any
    // modifier. The outline taken afterwards holds the refusal.
    std::string refusalOfAPlainKey() {
        program->settingsWindow().show();
        settle();
        sim.simWindows.visibleWindows().front()->click("바꾸기");
        sim.simWindows.keyDown({.keyCode = aKey});
        settle();
        return sim.simWindows.outline();
    }

    sim::SimPlatform sim;
    // Declared after the platform it is given, so it is destroyed first and does not outlive it.
    std::optional<Program> program;
};

struct TextCase {
    const char* name;
    std::function<std::string(LinuxDesktop&)> shown;
    const char* expected;
};

class LinuxShortcutText : public LinuxDesktop, public ::testing::WithParamInterface<TextCase> {};

TEST_P(LinuxShortcutText, UsesTheDesktopsNames) {
    // The streamed call runs only when the check fails, and it then repeats the row's clicks and
    // key presses.
    EXPECT_NE(GetParam().shown(*this).find(GetParam().expected), std::string::npos)
        << GetParam().shown(*this);
}

INSTANTIATE_TEST_SUITE_P(
    , LinuxShortcutText,
    ::testing::Values(
        TextCase{"ToolTip", [](LinuxDesktop& d) { return d.statusItem().simButton->toolTip; },
                 "Super+Alt+Space 빠른 번역 · Super+Alt+Shift+Space 고품질 번역"},
        TextCase{"StatusMenu", [](LinuxDesktop& d) { return d.menuText(); },
                 "Super+Alt+Shift+Space"},
        TextCase{"SettingsShortcutLine", [](LinuxDesktop& d) { return d.settingsOutline(); },
                 "\"Super+Alt+Space\""},
        TextCase{"SettingsTryOut", [](LinuxDesktop& d) { return d.settingsOutline(); },
                 "'안녕하세요'를 쓰고 Super + Alt + Space 키를 눌러 보십시오"},
        TextCase{"SettingsUndo", [](LinuxDesktop& d) { return d.settingsOutline(); },
                 "Ctrl + Z를 누르면 한글로 돌아옵니다."},
        TextCase{"RecordingWithoutAModifier",
                 [](LinuxDesktop& d) { return d.refusalOfAPlainKey(); },
                 "Super · Alt · Ctrl 중 하나를 누른 채로 누르십시오"}),
    CaseName());

TEST_F(LinuxDesktop, TheDefaultsAreRegisteredAsTheyAreStored) {
    std::vector<sim::SimHotKeys::Combination> combinations;
    for (const auto& registered : sim.simHotKeys.registered()) {
        combinations.push_back(registered.combination);
    }
    // The masks differ by 0x200, as the two shortcuts differ by Shift: 0x900 + 0x200 = 0xB00.
    EXPECT_EQ(combinations,
              (std::vector<sim::SimHotKeys::Combination>{{space, 0x900}, {space, 0xB00}}));
}

TEST_F(LinuxDesktop, TheKeyboardRouteUsesControlAndShiftHome) {
    sim::SimDesktopApp& app =
        sim.desktop.launchWithTextField(501, "org.example.notes", u"안녕하세요");
    // With accessibility off for this app, the text has to travel through copy and paste keys.
    app.accessible = false;
    sim::SimUserKeyboard(sim.keyPath).press(space, EventFlags::command | EventFlags::option);
    // Stops as soon as the translation ends; the simulated minute is only the limit.
    sim.simLoop.runUntil([this] { return !program->translateAction().isBusy(); }, 1min);

    std::vector<DesktopConventions::Chord> keyDowns;
    for (const auto& posted : sim.simKeyboard.posted) {
        // Key releases are skipped, so each chord counts once.
        if (posted.event.type == KeyEvent::keyDown) {
            keyDowns.push_back({posted.event.keyCode, posted.event.flags});
        }
    }
    // The second copy follows Shift+Home, which selects back to the start of the line, and the
    // paste then replaces that selection.
    EXPECT_EQ(keyDowns, (std::vector<DesktopConventions::Chord>{{copyKey, EventFlags::control},
                                                                {home, EventFlags::shift},
                                                                {copyKey, EventFlags::control},
                                                                {pasteKey, EventFlags::control}}));
    EXPECT_EQ(app.focused->value, u"Hello");
}

TEST_F(LinuxDesktop, NoSettingsPageIsOfferedWhereTheDesktopHasNone) {
    sim.simPermission.trusted = false;
    sim.simTranslation.packStatus = LanguageStatus::supported;
    // The menu is opened after the state changed, so that it offers the permission warning chosen
    // next.
    statusItem().open();
    ASSERT_TRUE(statusItem().choose("⚠︎ 손쉬운 사용 권한 켜기…"));
    settle();
    EXPECT_EQ(sim.simPermission.prompts, 1);
    EXPECT_FALSE(sim.simWindows.visibleWindows().front()->click("시스템 설정에서 받기"))
        << "no link that would open nothing";
    EXPECT_TRUE(sim.simWorkspace.openedURLs.empty());
}

// What the settings window says in every state a user can meet before setup is done.
struct SetupCase {
    const char* name;
    LanguageStatus pack;
    bool downloadRefused;
};

class LinuxSetupText : public LinuxDesktop, public ::testing::WithParamInterface<SetupCase> {};

TEST_P(LinuxSetupText, NamesNeitherTheMacNorApple) {
    sim.simPermission.trusted = false;
    sim.simTranslation.packStatus = GetParam().pack;
    sim.simTranslation.downloadRefused = GetParam().downloadRefused;
    program->settingsWindow().show();
    settle();
    // The result is not checked, so a state that offers no download button passes through here
    // too.
    sim.simWindows.visibleWindows().front()->click("받기");
    settle();
    // Window, menu and tool tip are joined so that one search covers the three.
    const std::string shown =
        sim.simWindows.outline() + menuText() + statusItem().simButton->toolTip;
    for (const char* macWord : {"맥", "애플", "mac", "Mac", "Apple", "시스템 설정", "스위치"}) {
        EXPECT_EQ(shown.find(macWord), std::string::npos) << macWord << " in:\n" << shown;
    }
    // Without this check an empty window would pass, since it names no forbidden word either.
    EXPECT_NE(shown.find("이 컴퓨터"), std::string::npos) << shown;
}

INSTANTIATE_TEST_SUITE_P(
    , LinuxSetupText,
    ::testing::Values(SetupCase{"PackToDownload", LanguageStatus::supported, false},
                      SetupCase{"DownloadFailed", LanguageStatus::supported, true},
                      SetupCase{"NoPackForThisMachine", LanguageStatus::unsupported, false}),
    CaseName());

}  // namespace
}  // namespace tervala::testing
