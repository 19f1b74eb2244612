/*
 * Runs the whole program on a simulated desktop and checks what the user would see and what is
 * stored, registered and logged. A test first arranges the system with setUp, then calls launch,
 * which also lets simulated time pass so that started work can finish. After that it changes the
 * system or sends an event, settles again and checks the result. The simulated desktop outlives
 * the program, so a test can launch twice on the same stored defaults.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tervala/app/Program.h"
#include "Tervala/engines/AIError.h"
#include "platform/sim/SimPlatform.h"
#include "platform/sim/SimUserKeyboard.h"
#include "support/CapturingLogSink.h"
#include "support/Logger.h"
#include "testing/CaseName.h"

namespace {

using namespace std::chrono_literals;
using tervala::AppDelegate;
using tervala::Program;
using tervala::Shortcut;
using tervala::sim::SimImageFactory;
using tervala::sim::SimInputSources;
using tervala::testing::CaseName;

constexpr std::uint16_t tab = 48;

// The whole program on a fresh simulated desktop, launched as the entry point launches it.
class LaunchTest : public testing::Test {
protected:
    LaunchTest() { tervala::appLog().addSink(log); }
    // The logger lives as long as the process. Left in place, this sink would receive the lines of
    // later tests and read the clock of a simulation that is gone.
    ~LaunchTest() override { tervala::appLog().removeSink(log); }

    void setUp(bool trusted, bool packInstalled, bool launchedBefore) {
        sim.simPermission.trusted = trusted;
        sim.simTranslation.packStatus =
            packInstalled ? tervala::LanguageStatus::installed : tervala::LanguageStatus::supported;
        // For a first launch the key stays absent; it is not stored as false.
        if (launchedBefore) {
            sim.memoryDefaults.set(AppDelegate::didFirstLaunchKey, true);
        }
    }
    void launch() {
        // emplace destroys a Program still held before it builds the new one on the same desktop.
        program.emplace(sim);
        program->launch();
        settle();
    }
    // Advances one simulated second. Work that takes longer is still running afterwards, which the
    // test of the dimmed mark relies on.
    void settle() { sim.simLoop.advance(1s); }

    bool settingsOpen() const { return !sim.simWindows.visibleWindows().empty(); }
    // at() throws when no status item exists, so a check made before launch fails instead of
    // reading out of range.
    tervala::sim::SimStatusItem& statusItem() { return *sim.simStatusBar.items.at(0); }
    tervala::sim::SimStatusBarButton& button() { return *statusItem().simButton; }
    // The warning sign has to be the whole title, not just a part of it.
    bool warns() { return button().attributedTitle.text == tervala::StatusMenu::warningSign; }
    // Reads the colour of the first drawing step only and takes it for the whole mark.
    double markAlpha() { return SimImageFactory::drawingOf(button().image)->steps[0].color.alpha; }
    std::vector<std::string> logMessages() const {
        std::vector<std::string> messages;
        for (const auto& line : log->lines()) {
            messages.push_back(line.message);
        }
        return messages;
    }
    // Keeps the text changes in the order they happened and skips the panel's other events.
    std::vector<std::string> toastTexts() const {
        std::vector<std::string> texts;
        for (const auto& event : sim.simToastPanel.events) {
            if (event.change == tervala::sim::SimToastPanel::Change::text) {
                texts.push_back(event.text);
            }
        }
        return texts;
    }

    // Declared first and so destroyed last: the program goes before the desktop it was built on,
    // and the log before the clock it reads.
    tervala::sim::SimPlatform sim;
    std::shared_ptr<tervala::CapturingLogSink> log =
        std::make_shared<tervala::CapturingLogSink>([this] { return sim.simLoop.now(); });
    std::optional<Program> program;
};

// The absent didFirstLaunchKey is what opens the window here: with the same permission and pack
// but the key set, the Ready case below expects it closed.
TEST_F(LaunchTest, FirstLaunchWithEverythingReadyStillOpensSettingsAndTurnsOnLaunchAtLogin) {
    setUp(true, true, false);
    launch();

    EXPECT_EQ(sim.simApplication.delegate, &program->delegate());
    EXPECT_TRUE(sim.simApplication.isRunning);
    EXPECT_TRUE(sim.simApplication.mainMenu.has_value());
    ASSERT_EQ(sim.simStatusBar.items.size(), 1u);
    EXPECT_EQ(statusItem().delegate, &program->delegate().statusMenu());
    EXPECT_FALSE(warns());
    // One for the quick shortcut and one for the quality shortcut.
    EXPECT_EQ(sim.simHotKeys.registered().size(), 2u);

    EXPECT_EQ(sim.memoryDefaults.boolean(AppDelegate::didFirstLaunchKey), true);
    EXPECT_EQ(sim.simLoginItems.registrations, 1);
    EXPECT_TRUE(settingsOpen());
    EXPECT_TRUE(program->translator().hasSession());  // warmed up
}

TEST_F(LaunchTest, ARefusedLoginItemIsDroppedSilentlyAndNotTriedAgain) {
    setUp(true, true, false);
    sim.simLoginItems.registerError = "Operation not permitted";
    launch();
    // The count includes the refused attempt, so it must be 1 here and still 1 after the second
    // launch.
    EXPECT_EQ(sim.simLoginItems.registrations, 1);
    EXPECT_EQ(sim.memoryDefaults.boolean(AppDelegate::didFirstLaunchKey), true);
    for (const std::string& message : logMessages()) {
        EXPECT_EQ(message.find("login"), std::string::npos) << message;
    }

    // Only the program is replaced. The desktop keeps its defaults, so the second launch finds the
    // first-launch key already set.
    program.reset();
    launch();
    EXPECT_EQ(sim.simLoginItems.registrations, 1);
}

// One later launch: the state of the permission and the pack beforehand, and whether the settings
// window must open.
struct LaterLaunch {
    const char* name;
    bool trusted;
    bool packInstalled;
    bool opensSettings;
};

class LaterLaunchTest : public LaunchTest, public testing::WithParamInterface<LaterLaunch> {};

TEST_P(LaterLaunchTest, OpensSettingsOnlyWhileSetupIsUnfinished) {
    const LaterLaunch& later = GetParam();
    setUp(later.trusted, later.packInstalled, true);
    launch();

    EXPECT_EQ(settingsOpen(), later.opensSettings);
    EXPECT_EQ(sim.simLoginItems.registrations, 0);
    // The pack is asked and the translator warmed up whatever the permission says.
    EXPECT_EQ(program->translator().hasSession(), later.packInstalled);
    EXPECT_EQ(program->delegate().statusMenu().packInstalled, later.packInstalled);
    // The icon warns in the same cases that open the window, so one expected value serves both
    // checks.
    EXPECT_EQ(warns(), later.opensSettings);
}

// Each unfinished step stands alone in a case, which shows that either one is enough to open the
// window.
INSTANTIATE_TEST_SUITE_P(, LaterLaunchTest,
                         testing::Values(LaterLaunch{"Ready", true, true, false},
                                         LaterLaunch{"PermissionMissing", false, true, true},
                                         LaterLaunch{"PackMissing", true, false, true}),
                         CaseName());

TEST_F(LaunchTest, UntilThePackIsKnownTheIconWarnsOnlyAboutThePermission) {
    setUp(true, false, true);
    // launch() would settle as well, and the first check must come before the loop has had time to
    // deliver the pack's status.
    program.emplace(sim);
    program->launch();
    EXPECT_FALSE(warns());
    settle();
    EXPECT_TRUE(warns());
}

TEST_F(LaunchTest, OpeningTheProgramAgainShowsTheSettingsEveryTime) {
    setUp(true, true, true);
    launch();
    ASSERT_FALSE(settingsOpen());
    // The second round shows that closing the window does not stop it from being opened again.
    for (int reopening = 0; reopening < 2; ++reopening) {
        EXPECT_FALSE(sim.simApplication.reopen(false));
        EXPECT_TRUE(settingsOpen());
        sim.simWindows.visibleWindows().front()->close();
        EXPECT_FALSE(settingsOpen());
    }
}

// A shortcut the system refuses at launch does nothing; every place that shows it says so, until
// it is changed for one that works.
TEST_F(LaunchTest, AShortcutRefusedAtLaunchIsShownAsNotWorking) {
    setUp(true, true, true);
    // Another program holds ⌥Tab and no event tap can be created, so the quick shortcut is left
    // with no way to work.
    sim.simHotKeys.heldByOtherPrograms.insert({tab, Shortcut::option});
    sim.simEventTaps.creationFails = true;
    launch();
    const std::string warning = "이 단축키는 지금 작동하지 않습니다";
    // Opens the menu anew on each call, so the titles are those of the moment and not the ones
    // from launch.
    const auto shortcutRows = [this] {
        const tervala::Menu menu = statusItem().open();
        return std::vector{menu.items.at(0).title, menu.items.at(1).title};
    };
    // Only the quick shortcut is marked as not working. The quality shortcut appears unmarked in
    // the tool tip and as off in the menu.
    EXPECT_EQ(button().toolTip, "온다라 — ⌥Tab (작동하지 않음) 빠른 번역 · ⌥⇧Tab 고품질 번역");
    EXPECT_THAT(shortcutRows(), testing::ElementsAre("빠른 번역: ⌥Tab (작동하지 않음)",
                                                     "고품질 번역: ⌥⇧Tab (꺼짐)"));
    sim.simApplication.reopen(false);
    const std::string outline = sim.simWindows.outline();
    EXPECT_NE(outline.find(warning), std::string::npos) << outline;
    // The first and the last match being the same means the warning appears exactly once, although
    // the window has two shortcuts to show.
    EXPECT_EQ(outline.find(warning), outline.rfind(warning)) << outline;

    // Clicks the change button and then types the replacement, key code 40 with Control and
    // Option, which the texts below show as ⌃⌥K.
    ASSERT_TRUE(sim.simWindows.simKeyWindow()->click("바꾸기"));
    sim.simWindows.keyDown(
        {.keyCode = 40, .flags = tervala::EventFlags::control | tervala::EventFlags::option});
    settle();
    EXPECT_EQ(button().toolTip, "온다라 — ⌃⌥K 빠른 번역 · ⌥⇧Tab 고품질 번역");
    EXPECT_EQ(shortcutRows().at(0), "빠른 번역: ⌃⌥K");
    EXPECT_EQ(sim.simWindows.outline().find(warning), std::string::npos);
}

// The tool tip names a letter by what its key types: a layout chosen while the menu and the
// settings window are closed renames it at once.
TEST_F(LaunchTest, TheToolTipFollowsALayoutChosenWithEverythingClosed) {
    setUp(true, true, true);
    // Saved before launch because the default, ⌥Tab, has no letter that a layout could rename.
    Shortcut::save({.keyCode = 40, .modifiers = Shortcut::control | Shortcut::option},
                   Shortcut::Slot::quick, sim.memoryDefaults);
    launch();
    ASSERT_FALSE(settingsOpen());
    EXPECT_EQ(button().toolTip, "온다라 — ⌃⌥K 빠른 번역 · ⌥⇧Tab 고품질 번역");

    sim.simInputSources.userSelects(SimInputSources::dvorak, SimInputSources::dvorak);
    // The clock is not moved on by settle() here, so the new name does not get a second to appear.
    sim.simLoop.runUntilIdle();
    // The stored key code is still 40; only the letter it types has changed, from K to T.
    EXPECT_EQ(button().toolTip, "온다라 — ⌃⌥T 빠른 번역 · ⌥⇧Tab 고품질 번역");
}

// Starts from a finished setup, so launching opens no settings window by itself. The constructor
// runs before the test body, which can still store the trigger key ahead of launch().
class DebugTriggerTest : public LaunchTest {
protected:
    DebugTriggerTest() { setUp(true, true, true); }
};

TEST_F(DebugTriggerTest, OffByDefaultSoPostingDoesNothing) {
    launch();
    sim.simDarwinNotifications.post(AppDelegate::debugRunName);
    sim.simDarwinNotifications.post(AppDelegate::debugRunQualityName);
    settle();
    EXPECT_TRUE(toastTexts().empty());
    EXPECT_FALSE(settingsOpen());
    // Both tokens still at 0 show that neither notification was registered for.
    EXPECT_EQ(program->delegate().debugToken(), 0);
    EXPECT_EQ(program->delegate().debugQualityToken(), 0);
    EXPECT_THAT(logMessages(), testing::Not(testing::Contains("debug trigger on")));
}

TEST_F(DebugTriggerTest, QuickTriggerTranslatesTheFocusedFieldLikeAPress) {
    // Has to be stored before launch(), since the trigger is turned on there, as the log line
    // checked below shows.
    sim.memoryDefaults.set(AppDelegate::debugTriggerKey, true);
    auto& notes = sim.desktop.launchWithTextField(501, "com.example.notes", u"안녕하세요");
    launch();
    // Differing tokens mean two separate registrations, one for each trigger.
    EXPECT_NE(program->delegate().debugToken(), program->delegate().debugQualityToken());
    EXPECT_THAT(logMessages(), testing::Contains("debug trigger on"));

    program->hotKeyCenter().isSuspended = true;  // the trigger does not go through the hot keys
    sim.simDarwinNotifications.post(AppDelegate::debugRunName);
    settle();
    EXPECT_EQ(notes.focused->value, u"Hello");
}

TEST_F(DebugTriggerTest, QualityTriggerWithoutAToolBehavesLikeTheQualityShortcut) {
    // Runs one way of starting a translation and returns the toasts and the window state together,
    // so that two ways can be compared with a single equality.
    const auto outcome = [this](const std::function<void()>& start) {
        start();
        settle();
        return std::pair(toastTexts(), settingsOpen());
    };
    sim.memoryDefaults.set(AppDelegate::debugTriggerKey, true);
    launch();
    const auto triggered =
        outcome([this] { sim.simDarwinNotifications.post(AppDelegate::debugRunQualityName); });
    EXPECT_EQ(triggered,
              std::pair(std::vector<std::string>{tervala::AIError::notConnected().what()}, true));
    EXPECT_FALSE(program->translateAction().isBusy());

    // Clears the traces of the first run. With the old toast and the open window left over, the
    // second outcome would match even if the key press did nothing.
    sim.simWindows.visibleWindows().front()->close();
    sim.simToastPanel.events.clear();
    const auto pressed = outcome([this] {
        tervala::sim::SimUserKeyboard(sim.keyPath)
            .press(tab, Shortcut::defaultShortcut(Shortcut::Slot::quality, sim.desktopConventions)
                            .eventFlags());
    });
    EXPECT_EQ(pressed, triggered);
}

TEST_F(LaunchTest, APermissionChangeWithTheWindowClosedRefreshesAndRedraws) {
    setUp(true, true, true);
    launch();
    ASSERT_FALSE(settingsOpen());
    ASSERT_FALSE(warns());

    // The flag changes first and the notification follows, so the program reads the new value when
    // it is told to look.
    sim.simPermission.trusted = false;
    sim.simDistributedNotifications.post(tervala::Permission::notificationName);
    settle();
    EXPECT_TRUE(warns());
    EXPECT_FALSE(program->settingsWindow().model().trusted());
    // A lost permission shows in the icon and the model but must not bring up the window by
    // itself.
    EXPECT_FALSE(settingsOpen());
}

// Registered again, the shortcut being changed would start a translation instead.
TEST_F(LaunchTest, ThePermissionArrivingWhileAShortcutIsRecordedLeavesTheHotKeysOff) {
    setUp(false, true, true);
    launch();
    tervala::SettingsModel& model = program->settingsWindow().model();
    // Recording is under way before the permission arrives, which is the order that could switch
    // the hot keys on too early.
    model.toggleRecording(Shortcut::Slot::quick);

    sim.simPermission.trusted = true;
    sim.simDistributedNotifications.post(tervala::Permission::notificationName);
    settle();
    EXPECT_TRUE(model.trusted());
    EXPECT_TRUE(sim.simHotKeys.registered().empty());

    // Ending the recording has to bring both shortcuts back, not only the one being changed.
    model.cancelRecording();
    EXPECT_EQ(program->hotKeyCenter().mode(Shortcut::Slot::quick),
              tervala::HotKeyCenter::Mode::carbon);
    EXPECT_EQ(program->hotKeyCenter().mode(Shortcut::Slot::quality),
              tervala::HotKeyCenter::Mode::carbon);
}

// The pack is absent at launch, so the settings window opens, and its polling is what notices the
// later change.
TEST_F(LaunchTest, TheSettingsModelsPackStateReachesTheIcon) {
    setUp(true, false, true);
    launch();
    ASSERT_TRUE(warns());
    sim.simTranslation.packStatus = tervala::LanguageStatus::installed;
    settle();  // the open window's polling sees the pack arrive
    EXPECT_TRUE(program->delegate().statusMenu().packInstalled);
    EXPECT_FALSE(warns());
}

TEST_F(LaunchTest, TheMarkDimsWhileATranslationRuns) {
    setUp(true, true, true);
    // Longer than the one second settle() advances, so the checks after the key press find the
    // translation still running.
    sim.simTranslation.latency = 2s;
    auto& notes = sim.desktop.launchWithTextField(501, "com.example.notes", u"안녕하세요");
    launch();
    // The idle value, taken first so that the dimming and the return to full strength have
    // something to compare with.
    EXPECT_EQ(markAlpha(), 1.0);

    tervala::sim::SimUserKeyboard(sim.keyPath)
        .press(
            tab,
            Shortcut::defaultShortcut(Shortcut::Slot::quick, sim.desktopConventions).eventFlags());
    settle();
    ASSERT_TRUE(program->translateAction().isBusy());
    EXPECT_EQ(markAlpha(), 0.4);
    // Waits for the run to end instead of a fixed time; about one of the two seconds of latency is
    // left.
    sim.simLoop.runUntil([this] { return !program->translateAction().isBusy(); }, 1min);
    EXPECT_EQ(markAlpha(), 1.0);
    EXPECT_EQ(notes.focused->value, u"Hello");
}

TEST_F(LaunchTest, StatusMenuSettingsAndLoginItemsReachTheSettingsWindow) {
    setUp(true, true, true);
    launch();
    statusItem().open();
    ASSERT_TRUE(statusItem().choose("로그인할 때 자동 실행"));
    EXPECT_EQ(sim.simLoginItems.currentStatus, tervala::LoginItemService::Status::enabled);
    // The menu made the change while the window was closed, and the model behind the window has to
    // agree with the login item.
    EXPECT_TRUE(program->settingsWindow().model().launchAtLogin());
    ASSERT_TRUE(statusItem().choose("설정 열기…"));
    EXPECT_TRUE(settingsOpen());
}

}  // namespace
