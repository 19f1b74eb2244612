/*
 * Checks the status item: its mark, title, tool tip and menu, and what choosing an item leads to.
 * The fixture builds the menu object on simulated ports together with a real translator,
 * permission monitor and hot key center, and a fake owner records the requests made to it. Tests
 * set the simulated state, then either call updateIcon for the button or open the item to have its
 * menu built. Menus are flattened into rows of text, so that order and state are compared at once.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Tervala/app/StatusMenu.h"
#include "Tervala/engines/AIProvider.h"
#include "platform/sim/SimPlatform.h"
#include "testing/CaseName.h"

using tervala::AttributedString;
using tervala::Menu;
using tervala::MenuItem;
using tervala::StatusMenu;
using tervala::VectorImage;
using tervala::sim::SimImageFactory;
using tervala::testing::CaseName;

namespace {

// Stands in for the delegate: a translation that runs or not, and what the menu asked of it.
class FakeOwner final : public StatusMenu::Owner {
public:
    bool isBusy() const override { return busy; }
    void showSettings() override { ++settingsShown; }
    void setLaunchAtLogin(bool on) override { launchAtLogin.push_back(on); }

    // Tests set this directly; the mark follows it only at the next updateIcon.
    bool busy = false;
    int settingsShown = 0;
    std::vector<bool> launchAtLogin;
};

// Each item as the user meets it: its title, where it leads, its key and its state.
std::vector<std::string> describe(const Menu& menu) {
    std::vector<std::string> rows;
    for (const MenuItem& item : menu.items) {
        if (item.isSeparator) {
            // Separators take a row of their own, so they count when tests pick a row by index.
            rows.emplace_back("---");
            continue;
        }
        std::string row = item.title;
        if (!item.action.empty()) {
            // Checked for every described menu: an action has to go to the menu's delegate.
            EXPECT_EQ(item.target, MenuItem::Target::delegate) << item.title;
            row += " -> " + item.action;
        }
        if (!item.keyEquivalent.empty()) {
            EXPECT_EQ(item.keyEquivalentModifierMask, tervala::EventFlags::command);
            row += " cmd-" + item.keyEquivalent;
        }
        // The suffixes come in a fixed order: action, key, disabled, on. A login row that is
        // ticked reads "로그인할 때 자동 실행 -> toggleLogin [on]".
        if (!item.isEnabled) {
            row += " (disabled)";
        }
        if (item.state == MenuItem::State::on) {
            row += " [on]";
        }
        rows.push_back(row);
    }
    return rows;
}

class StatusMenuTest : public testing::Test {
protected:
    void SetUp() override {
        sim.simBundleInfo.values["CFBundleDisplayName"] = std::string("Tervala");
        statusMenu->install();
    }

    tervala::sim::SimStatusItem& item() { return *sim.simStatusBar.items.at(0); }
    tervala::sim::SimStatusBarButton& button() { return *item().simButton; }
    // Looks up the drawing behind the button's current image, which lets tests compare paths and
    // colours without rendering.
    const VectorImage& shownMark() {
        const VectorImage* drawing = SimImageFactory::drawingOf(button().image);
        EXPECT_NE(drawing, nullptr);
        return *drawing;
    }
    void setReadiness(bool trusted, bool packInstalled) {
        sim.simPermission.trusted = trusted;
        // The menu's own flag decides the icon at once, while the simulated pack status is what a
        // recheck on opening finds. Both are set alike, or opening the menu would undo the flag.
        statusMenu->packInstalled = packInstalled;
        sim.simTranslation.packStatus =
            packInstalled ? tervala::LanguageStatus::installed : tervala::LanguageStatus::supported;
    }

    // The order of the members matters from here on: later objects are given earlier ones, which
    // must therefore be built before them and destroyed after them.
    tervala::sim::SimPlatform sim;
    tervala::Translator translator{sim.simTranslation, sim.memoryDefaults, sim.simLoop};
    tervala::Permission permission{{sim.simLoop, sim.simPermission, sim.simDistributedNotifications,
                                    sim.simTimers, sim.simWorkspace, sim.desktopConventions}};
    tervala::HotKeyCenter hotKeys{sim.simHotKeys,        sim.simEventTaps,  sim.memoryDefaults,
                                  sim.simLoop,           sim.simPermission, sim.simInputSources,
                                  sim.desktopConventions};
    FakeOwner owner;
    std::shared_ptr<StatusMenu> statusMenu = std::make_shared<StatusMenu>(
        StatusMenu::Ports{sim.simLoop, sim.simStatusBar, sim.simImageFactory, sim.simPermission,
                          sim.simLoginItems, sim.simApplication, sim.memoryDefaults,
                          sim.simInputSources, sim.desktopConventions, sim.simBundleInfo,
                          translator, permission, hotKeys},
        owner);
};

TEST_F(StatusMenuTest, InstallsOneVariableItemWithTheImageLeftAndTheMenuDelegate) {
    ASSERT_EQ(sim.simStatusBar.items.size(), 1u);
    EXPECT_EQ(item().length, tervala::StatusBar::variableLength);
    EXPECT_EQ(button().imagePosition, tervala::StatusBarButton::ImagePosition::imageLeft);
    EXPECT_EQ(item().delegate, statusMenu.get());
    // Nothing is built until the menu is opened.
    EXPECT_TRUE(item().menu.items.empty());
}

TEST_F(StatusMenuTest, TheMarkIsTheDrawnTemplateNamedAfterTheProgram) {
    statusMenu->updateIcon();
    const VectorImage& mark = shownMark();
    EXPECT_EQ(mark.size, (tervala::Size{18, 18}));
    EXPECT_FALSE(mark.flipped);
    EXPECT_TRUE(mark.isTemplate);
    EXPECT_EQ(mark.accessibilityDescription, "Tervala");
    // Fatal, since both steps are read by index below.
    ASSERT_EQ(mark.steps.size(), 2u);

    // The line of the mark, rebuilt segment by segment in drawing order; the paths are compared as
    // a whole.
    tervala::VectorPath stroke;
    stroke.moveTo({2.6, 11.8});
    stroke.lineTo({7.4, 11.8});
    stroke.curveTo({8.6, 10.4}, {8.2, 11.8}, {8.6, 11.2});
    stroke.lineTo({8.6, 8.6});
    stroke.curveTo({15.2, 8.6}, {8.6, 4.2}, {15.2, 4.2});
    stroke.lineTo({15.2, 12.6});
    const VectorImage::Step& line = mark.steps[0];
    EXPECT_EQ(line.path, stroke);
    EXPECT_EQ(line.paint, VectorImage::Step::Paint::stroke);
    EXPECT_EQ(line.lineWidth, 1.9);
    EXPECT_EQ(line.lineCap, VectorImage::LineCap::round);
    EXPECT_EQ(line.lineJoin, VectorImage::LineJoin::round);
    EXPECT_EQ(line.color, (tervala::Color{tervala::Color::Named::black, 1.0}));

    tervala::VectorPath dot;
    // Width and height are both 3.4, so the oval is a circle centred on 4.5, 6.7.
    dot.appendOvalInRect({2.8, 5.0, 3.4, 3.4});
    EXPECT_EQ(mark.steps[1].path, dot);
    EXPECT_EQ(mark.steps[1].paint, VectorImage::Step::Paint::fill);
    EXPECT_EQ(mark.steps[1].color, line.color);
}

TEST_F(StatusMenuTest, TheMarkDimsWhileBusyAndEachLookIsMadeOnce) {
    statusMenu->updateIcon();
    // Kept to show later that returning to idle brings back the same image.
    const auto idle = button().image;
    owner.busy = true;
    statusMenu->updateIcon();
    const auto busy = button().image;
    EXPECT_EQ(shownMark().steps[0].color.alpha, 0.4);
    EXPECT_EQ(shownMark().steps[1].color.alpha, 0.4);
    owner.busy = false;
    statusMenu->updateIcon();
    EXPECT_EQ(button().image, idle);
    EXPECT_EQ(shownMark().steps[0].color.alpha, 1.0);
    owner.busy = true;
    statusMenu->updateIcon();
    EXPECT_EQ(button().image, busy);
    // Four updates made two images, one for each look, so later updates reuse them.
    EXPECT_EQ(sim.simImageFactory.imagesMade, 2);
}

struct Readiness {
    const char* name;
    bool trusted;
    bool packInstalled;
    // Rows expected at the top of the menu, in the form describe gives them. An empty list means
    // that setup is complete.
    std::vector<std::string> warnings;
};

class StatusMenuReadinessTest : public StatusMenuTest,
                                public testing::WithParamInterface<Readiness> {};

TEST_P(StatusMenuReadinessTest, TitleTooltipAndMenuFollowTheSetup) {
    const Readiness& readiness = GetParam();
    setReadiness(readiness.trusted, readiness.packInstalled);
    // Setting the state above leaves the button as it was, so it is refreshed before being read.
    statusMenu->updateIcon();

    const bool ready = readiness.warnings.empty();
    if (ready) {
        EXPECT_EQ(button().attributedTitle, AttributedString{});
        EXPECT_EQ(button().toolTip, "Tervala — ⌥Tab 빠른 번역 · ⌥⇧Tab 고품질 번역");
    } else {
        EXPECT_EQ(
            button().attributedTitle,
            (AttributedString{"\u26A0\uFE0E", tervala::Color{tervala::Color::Named::systemOrange},
                              tervala::Font{13, tervala::Font::Weight::bold}, 1}));
        EXPECT_EQ(button().toolTip, "Tervala — 준비가 덜 되었습니다. 눌러서 설정을 마치십시오.");
    }

    std::vector<std::string> expected = readiness.warnings;
    // The separator belongs to the warnings. Seven rows follow in every case, so Ready has 7 rows
    // and NothingSetUp has 2 + 1 + 7 = 10.
    if (!ready) {
        expected.emplace_back("---");
    }
    for (const char* row :
         {"빠른 번역: ⌥Tab (disabled)", "고품질 번역: ⌥⇧Tab (꺼짐) (disabled)", "---",
          "설정 열기… -> openSettings cmd-,", "로그인할 때 자동 실행 -> toggleLogin", "---",
          "Tervala 종료 -> quit cmd-q"}) {
        expected.emplace_back(row);
    }
    EXPECT_EQ(describe(item().open()), expected);
}

INSTANTIATE_TEST_SUITE_P(
    , StatusMenuReadinessTest,
    testing::Values(Readiness{"Ready", true, true, {}},
                    Readiness{"PermissionMissing",
                              false,
                              true,
                              {"⚠︎ 손쉬운 사용 권한 켜기… -> openPermission"}},
                    Readiness{"PackMissing",
                              true,
                              false,
                              {"⚠︎ 영어 번역 언어팩 받기… -> openSettings"}},
                    Readiness{"NothingSetUp",
                              false,
                              false,
                              {"⚠︎ 손쉬운 사용 권한 켜기… -> openPermission",
                               "⚠︎ 영어 번역 언어팩 받기… -> openSettings"}}),
    CaseName());

TEST_F(StatusMenuTest, ShortcutLinesShowTheStoredShortcutsAndTheChosenTool) {
    setReadiness(true, true);
    // Key code 8 with control and option is what the rows below show as ⌃⌥C.
    tervala::Shortcut::save({8, tervala::Shortcut::control | tervala::Shortcut::option},
                            tervala::Shortcut::Slot::quick, sim.memoryDefaults);
    tervala::AIProvider::setSelected(sim.memoryDefaults, tervala::AIProvider::codex);
    sim.simLoginItems.currentStatus = tervala::LoginItemService::Status::enabled;

    const auto rows = describe(item().open());
    EXPECT_EQ(rows.at(0), "빠른 번역: ⌃⌥C (disabled)");
    // The slot that was not saved keeps its default ⌥⇧Tab, and the chosen tool takes the place of
    // the off mark.
    EXPECT_EQ(rows.at(1), "고품질 번역: ⌥⇧Tab (Codex (ChatGPT)) (disabled)");
    // Index 4 counts the separator at 2 and the settings row at 3.
    EXPECT_EQ(rows.at(4), "로그인할 때 자동 실행 -> toggleLogin [on]");

    statusMenu->updateIcon();
    EXPECT_EQ(button().toolTip, "Tervala — ⌃⌥C 빠른 번역 · ⌥⇧Tab 고품질 번역");
}

TEST_F(StatusMenuTest, AShortcutTheSystemRefusedIsMarkedWhereverItIsShown) {
    setReadiness(true, true);
    sim.simHotKeys.heldByOtherPrograms.insert({48, tervala::Shortcut::option});
    // The hot key is taken and the event tap cannot be made, so neither way of catching the
    // shortcut is left. Both must be set before registerAll tries.
    sim.simEventTaps.creationFails = true;
    hotKeys.registerAll();

    EXPECT_EQ(describe(item().open()).at(0), "빠른 번역: ⌥Tab (작동하지 않음) (disabled)");
    statusMenu->updateIcon();
    EXPECT_EQ(button().toolTip, "Tervala — ⌥Tab (작동하지 않음) 빠른 번역 · ⌥⇧Tab 고품질 번역");

    // Taken off for recording is not refused.
    hotKeys.unregisterAll();
    EXPECT_EQ(describe(item().open()).at(0), "빠른 번역: ⌥Tab (disabled)");
}

TEST_F(StatusMenuTest, OpeningTheMenuRechecksThePackAndFixesTheIconAtOnce) {
    setReadiness(true, false);
    statusMenu->updateIcon();
    sim.simTranslation.packStatus = tervala::LanguageStatus::installed;  // installed elsewhere

    // The recheck has not finished yet, so the first opening still shows the old state.
    EXPECT_EQ(describe(item().open()).at(0),
              "⚠︎ 영어 번역 언어팩 받기… -> openSettings");
    EXPECT_EQ(button().attributedTitle.text, StatusMenu::warningSign);
    sim.simLoop.runUntilIdle();
    EXPECT_TRUE(statusMenu->packInstalled);
    // The finished recheck refreshed the button without a call to updateIcon from the test.
    EXPECT_EQ(button().attributedTitle, AttributedString{});
    EXPECT_NE(describe(item().menu).at(0), "빠른 번역: ⌥Tab (disabled)");  // the open menu stays
    EXPECT_EQ(describe(item().open()).at(0), "빠른 번역: ⌥Tab (disabled)");

    // It works in the other direction too: a pack that is unsupported counts as not installed.
    sim.simTranslation.packStatus = tervala::LanguageStatus::unsupported;
    item().open();
    sim.simLoop.runUntilIdle();
    EXPECT_FALSE(statusMenu->packInstalled);
    EXPECT_EQ(button().attributedTitle.text, StatusMenu::warningSign);
}

TEST_F(StatusMenuTest, ActionsLeadToTheMissingSetupTheLoginItemAndQuitting) {
    setReadiness(false, false);
    item().open();
    ASSERT_TRUE(item().choose("⚠︎ 손쉬운 사용 권한 켜기…"));
    EXPECT_EQ(sim.simPermission.prompts, 1);
    EXPECT_EQ(sim.simWorkspace.openedURLs,
              std::vector<std::string>{
                  "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"});
    // The permission item also brings up the settings window.
    EXPECT_EQ(owner.settingsShown, 1);

    ASSERT_TRUE(item().choose("⚠︎ 영어 번역 언어팩 받기…"));
    ASSERT_TRUE(item().choose("설정 열기…"));
    // One from the permission item and one from each of the two chosen since: 1 + 2 = 3.
    EXPECT_EQ(owner.settingsShown, 3);
    EXPECT_EQ(sim.simPermission.prompts, 1);

    ASSERT_FALSE(item().choose("빠른 번역: ⌥Tab"));
    EXPECT_FALSE(sim.simApplication.terminated);
    ASSERT_TRUE(item().choose("Tervala 종료"));
    EXPECT_TRUE(sim.simApplication.terminated);
}

TEST_F(StatusMenuTest, TheLoginToggleAsksForWhatTheSystemDoesNotHaveNow) {
    using Status = tervala::LoginItemService::Status;
    item().open();
    // The request depends on the status at the moment of choosing, not on the tick the menu was
    // built with. Of these three, only enabled asks for off; waiting for approval still counts as
    // not on.
    for (Status status : {Status::requiresApproval, Status::enabled, Status::notRegistered}) {
        sim.simLoginItems.currentStatus = status;  // changed since the menu was built
        item().choose("로그인할 때 자동 실행");
    }
    EXPECT_EQ(owner.launchAtLogin, (std::vector<bool>{true, false, true}));
}

class StatusMenuWithoutButtonTest : public StatusMenuTest {
protected:
    void SetUp() override {
        // Must precede the base SetUp, since install creates the status item there.
        sim.simStatusBar.itemsHaveButtons = false;
        StatusMenuTest::SetUp();
    }
};

TEST_F(StatusMenuWithoutButtonTest, DrawsNothingAndStillBuildsItsMenu) {
    statusMenu->updateIcon();
    EXPECT_EQ(sim.simImageFactory.imagesMade, 0);
    // Seven fixed rows, one warning and its separator: the permission is not granted here.
    EXPECT_EQ(item().open().items.size(), 9u);
}

}  // namespace
