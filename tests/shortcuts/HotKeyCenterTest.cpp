/*
 * Drives HotKeyCenter on a simulated desktop and checks which route a shortcut slot gets and where
 * a key press ends up. A slot is offered to Carbon first; if the combination is refused, an event
 * tap takes over when the permission is there, and otherwise the slot has no route. A press goes
 * from the simulated keyboard either to the center, which queues onPress on the main loop, or on
 * to the application in front. The tests compare both ends, presses and applicationKeyDowns, so a
 * key that is lost or delivered twice is noticed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tervala/shortcuts/HotKeyCenter.h"
#include "platform/sim/SimPlatform.h"
#include "platform/sim/SimUserKeyboard.h"
#include "support/CapturingLogSink.h"
#include "support/Logger.h"

using tervala::appLog;
using tervala::CapturingLogSink;
using tervala::HotKeyCenter;
using tervala::HotKeys;
using tervala::KeyEvent;
using tervala::LogLevel;
using tervala::Shortcut;
using tervala::sim::SimPlatform;
using tervala::sim::SimUserKeyboard;
using Mode = tervala::HotKeyCenter::Mode;
using Slot = tervala::Shortcut::Slot;
namespace EventFlags = tervala::EventFlags;

namespace {

constexpr std::uint16_t tab = 48;
constexpr std::uint16_t keyC = 8;
constexpr std::uint32_t tvl1 = 0x54564C31;  // the four characters T, V, L, 1
constexpr Shortcut optionTab{tab, Shortcut::option};
constexpr Shortcut optionShiftTab{tab, Shortcut::option | Shortcut::shift};

// A desktop where the user presses keys and the application in front records what reaches it.
class HotKeyCenterTest : public testing::Test {
protected:
    // Runs after the members are built, so center and desktop already exist. The two callbacks
    // capture this and write to the fixture's vectors.
    void SetUp() override {
        appLog().addSink(log);
        center->onPress = [this](Slot slot) { presses.push_back(slot); };
        desktop.keyPath.application = [this](const KeyEvent& event) {
            if (event.type == KeyEvent::keyDown) {
                applicationKeyDowns.push_back(event.keyCode);
            }
        };
    }
    void TearDown() override { appLog().removeSink(log); }

    // Presses the key and then drains the main loop, because onPress is delivered from there.
    // Tests that look at the time before delivery call keyboard.press() directly.
    void press(std::uint16_t keyCode, std::uint64_t flags, int repeats = 0) {
        keyboard.press(keyCode, flags, repeats);
        desktop.simLoop.runUntilIdle();
    }
    // Has to come before the shortcut is registered: the simulated Carbon then refuses this pair
    // of key code and modifiers.
    void holdByAnotherProgram(Shortcut shortcut) {
        desktop.simHotKeys.heldByOtherPrograms.insert({shortcut.keyCode, shortcut.modifiers});
    }
    // A slot holds a Carbon registration exactly in carbon mode; the tap lives exactly while a
    // slot uses it.
    void expectInvariants() const {
        std::size_t carbon = 0;
        bool anyTap = false;
        for (const auto slot : Shortcut::allSlots) {
            // The comparison adds 1 for a slot on Carbon and 0 otherwise, so quick on Carbon with
            // quality on the tap gives 1.
            carbon += center->mode(slot) == Mode::carbon;
            anyTap = anyTap || center->mode(slot) == Mode::eventTap;
        }
        EXPECT_EQ(desktop.simHotKeys.registered().size(), carbon);
        EXPECT_EQ(center->hasTap(), anyTap);
        // Two slots in tap mode share a single tap, so the expected number is 0 or 1 and not the
        // number of slots.
        EXPECT_EQ(desktop.simEventTaps.liveTaps(), anyTap ? 1u : 0u);
    }

    // Declared before center and keyboard, which are built from its parts. Destruction runs in
    // reverse, so the center can still take back its registrations and its tap from a living
    // desktop.
    SimPlatform desktop;
    std::unique_ptr<HotKeyCenter> center = std::make_unique<HotKeyCenter>(
        desktop.simHotKeys, desktop.simEventTaps, desktop.memoryDefaults, desktop.simLoop,
        desktop.simPermission, desktop.simInputSources, desktop.desktopConventions);
    SimUserKeyboard keyboard{desktop.keyPath};
    std::shared_ptr<CapturingLogSink> log = std::make_shared<CapturingLogSink>();
    std::vector<Slot> presses;
    std::vector<std::uint16_t> applicationKeyDowns;
};

TEST_F(HotKeyCenterTest, CarbonPressesArriveLaterOnTheMainLoop) {
    center->registerAll();
    EXPECT_EQ(center->mode(Slot::quick), Mode::carbon);
    EXPECT_EQ(center->mode(Slot::quality), Mode::carbon);
    EXPECT_EQ(log->messages(), (std::vector<std::string>{"shortcut 1 ⌥Tab via carbon",
                                                         "shortcut 2 ⌥⇧Tab via carbon"}));
    const auto registered = desktop.simHotKeys.registered();
    ASSERT_EQ(registered.size(), 2u);
    // The second member of the id is the slot's number, which tells a press of quick (1) from one
    // of quality (2).
    EXPECT_EQ(registered[0].id, (HotKeys::EventHotKeyID{tvl1, 1}));
    EXPECT_EQ(registered[1].id, (HotKeys::EventHotKeyID{tvl1, 2}));

    // Pressing without draining the loop shows that onPress is not called from within the key
    // event.
    keyboard.press(tab, EventFlags::option);
    EXPECT_TRUE(presses.empty());
    desktop.simLoop.runUntilIdle();
    EXPECT_EQ(presses, std::vector{Slot::quick});
    press(tab, EventFlags::option | EventFlags::shift);
    EXPECT_EQ(presses, (std::vector{Slot::quick, Slot::quality}));
    EXPECT_TRUE(applicationKeyDowns.empty());
    EXPECT_EQ(desktop.simHotKeys.handlerCount(), 1u);
    expectInvariants();
}

// Registering again replaces the slot's earlier registration; one left behind would raise the
// count to 2.
TEST_F(HotKeyCenterTest, RegisteringTheSameShortcutAgainStaysOnCarbon) {
    EXPECT_EQ(center->registerShortcut(optionTab, Slot::quick), Mode::carbon);
    EXPECT_EQ(center->registerShortcut(optionTab, Slot::quick), Mode::carbon);
    EXPECT_EQ(desktop.simHotKeys.registered().size(), 1u);
    EXPECT_EQ(desktop.simHotKeys.handlerCount(), 1u);
    press(tab, EventFlags::option);
    EXPECT_EQ(presses, std::vector{Slot::quick});
    expectInvariants();
}

TEST_F(HotKeyCenterTest, RefusedCombinationFallsBackToTheTap) {
    // The permission has to be granted before registering, since the fallback is chosen during
    // that call.
    desktop.simPermission.trusted = true;
    holdByAnotherProgram(optionTab);
    EXPECT_EQ(center->registerShortcut(optionTab, Slot::quick), Mode::eventTap);
    EXPECT_EQ(log->messages(),
              (std::vector<std::string>{"Carbon hot key refused (-9878) → eventTap",
                                        "shortcut 1 ⌥Tab via eventTap"}));
    expectInvariants();

    press(tab, EventFlags::option);
    // A plain C matches no slot, so the tap passes it on. Tab is missing from the application's
    // list because the tap swallowed it.
    press(keyC, 0);
    EXPECT_EQ(presses, std::vector{Slot::quick});
    EXPECT_EQ(applicationKeyDowns, std::vector<std::uint16_t>{keyC});
}

// The permission is not granted here, so the refused slot ends without a route and the key belongs
// to the application again.
TEST_F(HotKeyCenterTest, RefusedWithoutPermissionIsNone) {
    holdByAnotherProgram(optionTab);
    EXPECT_EQ(center->registerShortcut(optionTab, Slot::quick), Mode::none);
    // A slot without a route is absent from modes(), while mode() still answers none for it.
    EXPECT_FALSE(center->modes().contains(Slot::quick));
    EXPECT_EQ(log->messages(), (std::vector<std::string>{"Carbon hot key refused (-9878) → none",
                                                         "shortcut 1 ⌥Tab via none"}));
    press(tab, EventFlags::option);
    EXPECT_TRUE(presses.empty());
    EXPECT_EQ(applicationKeyDowns, std::vector<std::uint16_t>{tab});
    expectInvariants();
}

TEST_F(HotKeyCenterTest, TapThatCannotBeMadeIsLoggedAsAnError) {
    // The permission is there but making the tap fails. That error is logged before the refusal
    // line, because the refusal line already names the mode the slot ended with.
    desktop.simPermission.trusted = true;
    desktop.simEventTaps.creationFails = true;
    holdByAnotherProgram(optionTab);
    EXPECT_EQ(center->registerShortcut(optionTab, Slot::quick), Mode::none);
    const auto lines = log->lines();
    // A wrong count stops the test here, before the indexing below could run past the end.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].message, "event tap could not be created");
    EXPECT_EQ(lines[0].level, LogLevel::error);
    EXPECT_EQ(lines[1].message, "Carbon hot key refused (-9878) → none");
    expectInvariants();
}

// Both slots fall back to the tap.
class TapPathTest : public HotKeyCenterTest {
protected:
    void SetUp() override {
        // The base version connects the log and the recorders; without it presses would stay empty
        // whatever the center does.
        HotKeyCenterTest::SetUp();
        desktop.simPermission.trusted = true;
        // Tests that need a slot on Carbon clear heldByOtherPrograms before registering it, and
        // may then hold one combination again.
        holdByAnotherProgram(optionTab);
        holdByAnotherProgram(optionShiftTab);
    }
};

TEST_F(TapPathTest, HeldShortcutFiresOnceAndNeverReachesTheApplication) {
    center->registerShortcut(optionTab, Slot::quick);
    // One key press with five repeats: the slot fires once, and the repeats are swallowed without
    // firing it again.
    press(tab, EventFlags::option, 5);
    EXPECT_EQ(presses, std::vector{Slot::quick});
    EXPECT_TRUE(applicationKeyDowns.empty());
}

TEST_F(TapPathTest, CapsLockDoesNotPreventAMatch) {
    center->registerShortcut(optionTab, Slot::quick);
    keyboard.capsLock = true;
    // Caps Lock and the function flag are left out of the comparison, so neither stops ⌥Tab from
    // matching.
    press(tab, EventFlags::option | EventFlags::function);
    EXPECT_EQ(presses, std::vector{Slot::quick});
}

TEST_F(TapPathTest, ModifiersMatchExactly) {
    center->registerShortcut(optionTab, Slot::quick);
    // The four compared modifiers must match as a whole. Option plus Shift includes Option but is
    // not ⌥Tab, and these three near misses reach the application.
    press(tab, EventFlags::option | EventFlags::shift);
    press(tab, EventFlags::option | EventFlags::command);
    press(tab, 0);
    EXPECT_TRUE(presses.empty());
    EXPECT_EQ(applicationKeyDowns, (std::vector<std::uint16_t>{tab, tab, tab}));

    center->registerShortcut(optionShiftTab, Slot::quality);
    // The combination that passed through a moment ago now belongs to quality, so the same press
    // fires it.
    press(tab, EventFlags::option | EventFlags::shift);
    EXPECT_EQ(presses, std::vector{Slot::quality});
}

TEST_F(TapPathTest, OptionShiftTabOnCarbonLeavesQuickAlone) {
    // Splits the slots over both routes: quick is refused and uses the tap, quality gets Carbon.
    // The tap must then let ⌥⇧Tab go by and not take it for quick.
    desktop.simHotKeys.heldByOtherPrograms.clear();
    holdByAnotherProgram(optionTab);
    center->registerAll();
    EXPECT_EQ(center->mode(Slot::quality), Mode::carbon);
    press(tab, EventFlags::option | EventFlags::shift);
    EXPECT_EQ(presses, std::vector{Slot::quality});
}

TEST_F(TapPathTest, SameShortcutOnBothSlotsFiresOnlyQuick) {
    center->registerShortcut(optionTab, Slot::quick);
    // Both slots match the press, and quick wins; it is not reported a second time for quality.
    center->registerShortcut(optionTab, Slot::quality);
    press(tab, EventFlags::option);
    EXPECT_EQ(presses, std::vector{Slot::quick});
    EXPECT_EQ(desktop.simEventTaps.liveTaps(), 1u);
}

TEST_F(TapPathTest, TapSwitchedOffByTheSystemIsSwitchedOnAgain) {
    center->registerShortcut(optionTab, Slot::quick);
    for (const auto type : {KeyEvent::tapDisabledByTimeout, KeyEvent::tapDisabledByUserInput}) {
        desktop.simEventTaps.disableBySystem(type);
        // Checked without running the loop, so switching the tap on again cannot be left to a
        // queued task.
        EXPECT_EQ(desktop.simEventTaps.listeningTaps(), 1u);
    }
    press(tab, EventFlags::option);
    EXPECT_EQ(presses, std::vector{Slot::quick});
}

TEST_F(TapPathTest, OtherEventTypesPassUntouched) {
    center->registerShortcut(optionTab, Slot::quick);
    for (const std::uint32_t type : {KeyEvent::keyUp, 12u /* flags changed */, 1u}) {
        // Key and flags match quick, so the type alone keeps these events from firing. Returning
        // the event unchanged is what lets it continue to the application.
        const KeyEvent event{.type = type, .keyCode = tab, .flags = EventFlags::option};
        EXPECT_EQ(center->handleTap(type, event), event);
    }
    const KeyEvent disabled{.type = KeyEvent::tapDisabledByTimeout, .keyCode = tab};
    EXPECT_EQ(center->handleTap(disabled.type, disabled), disabled);
    // A press queued by mistake would surface once the loop runs.
    desktop.simLoop.runUntilIdle();
    EXPECT_TRUE(presses.empty());
}

TEST_F(TapPathTest, SuspendedCenterIgnoresBothPaths) {
    desktop.simHotKeys.heldByOtherPrograms.clear();
    holdByAnotherProgram(optionTab);
    center->registerAll();
    // Quick is on the tap and quality on Carbon. While suspended the tap passes ⌥Tab on, but the
    // Carbon registration still takes ⌥⇧Tab, so one of the two Tabs reaches the application.
    center->isSuspended = true;
    press(tab, EventFlags::option);
    press(tab, EventFlags::option | EventFlags::shift);
    EXPECT_TRUE(presses.empty());
    EXPECT_EQ(applicationKeyDowns, std::vector<std::uint16_t>{tab});  // the tap let it through
}

TEST_F(TapPathTest, LosingAndRegainingThePermission) {
    desktop.simHotKeys.heldByOtherPrograms.clear();
    holdByAnotherProgram(optionShiftTab);
    center->registerAll();
    ASSERT_EQ(center->mode(Slot::quality), Mode::eventTap);

    desktop.simPermission.trusted = false;
    // The center learns of the change through this call. Quick's Carbon registration needs no
    // permission and survives, while quality loses the tap and its combination goes to the
    // application.
    center->permissionChanged(false);
    EXPECT_EQ(center->mode(Slot::quick), Mode::carbon);
    EXPECT_EQ(center->mode(Slot::quality), Mode::none);
    expectInvariants();
    press(tab, EventFlags::option);
    press(tab, EventFlags::option | EventFlags::shift);
    EXPECT_EQ(presses, std::vector{Slot::quick});
    EXPECT_EQ(applicationKeyDowns, std::vector<std::uint16_t>{tab});

    // Carbon is tried first: the other program has let the combination go meanwhile.
    desktop.simHotKeys.heldByOtherPrograms.clear();
    desktop.simPermission.trusted = true;
    log = std::make_shared<CapturingLogSink>();
    appLog().addSink(log);
    center->permissionChanged(true);
    // Slot 2 alone is logged: quick stayed on Carbon and is not announced again.
    EXPECT_EQ(log->messages(), std::vector<std::string>{"shortcut 2 ⌥⇧Tab via carbon"});
    EXPECT_EQ(center->mode(Slot::quality), Mode::carbon);
    expectInvariants();
}

TEST_F(TapPathTest, RegainedPermissionBringsBackTheTap) {
    center->registerAll();
    // simPermission.trusted stays true here, so the argument alone makes the center give up its
    // tap.
    center->permissionChanged(false);
    EXPECT_FALSE(center->hasTap());
    center->permissionChanged(true);
    EXPECT_EQ(center->mode(Slot::quick), Mode::eventTap);
    EXPECT_EQ(center->mode(Slot::quality), Mode::eventTap);
    expectInvariants();
    press(tab, EventFlags::option | EventFlags::shift);
    EXPECT_EQ(presses, std::vector{Slot::quality});
}

TEST_F(HotKeyCenterTest, UnregisterAllThenPermissionRegistersTheLastShortcutsGiven) {
    // Control+C differs from the built-in ⌥Tab, so the last press shows that the center kept the
    // shortcuts it was given through unregisterAll() and did not go back to the defaults.
    const Shortcut controlC{keyC, Shortcut::control};
    center->registerShortcut(controlC, Slot::quick);
    center->registerShortcut(optionShiftTab, Slot::quality);
    center->unregisterAll();
    EXPECT_EQ(center->mode(Slot::quick), Mode::none);
    EXPECT_TRUE(desktop.simHotKeys.registered().empty());

    center->permissionChanged(true);
    EXPECT_EQ(center->mode(Slot::quick), Mode::carbon);
    EXPECT_EQ(center->mode(Slot::quality), Mode::carbon);
    press(keyC, EventFlags::control);
    EXPECT_EQ(presses, std::vector{Slot::quick});
    expectInvariants();
}

TEST_F(TapPathTest, PressesWithoutOnPressAreTakenAndDoNothing) {
    desktop.simHotKeys.heldByOtherPrograms.clear();
    holdByAnotherProgram(optionShiftTab);
    center->registerAll();
    // An empty onPress is allowed on both routes, quick on Carbon and quality on the tap. The keys
    // are still taken, so the application does not see them.
    center->onPress = nullptr;
    press(tab, EventFlags::option);
    press(tab, EventFlags::option | EventFlags::shift);
    EXPECT_TRUE(applicationKeyDowns.empty());
    EXPECT_TRUE(presses.empty());
}

TEST_F(HotKeyCenterTest, HotKeysWithOtherIdsAreIgnored) {
    center->registerAll();
    // The signature is the center's own, but 7 is no slot number, so the press must be ignored and
    // not forced into a slot.
    desktop.simHotKeys.registerEventHotKey(keyC, Shortcut::command, {tvl1, 7});
    press(keyC, EventFlags::command);
    EXPECT_TRUE(presses.empty());
}

TEST_F(TapPathTest, PressesQueuedBeforeTheCenterGoesAreDropped) {
    center->registerShortcut(optionTab, Slot::quick);
    desktop.simHotKeys.heldByOtherPrograms.clear();
    center->registerShortcut(optionShiftTab, Slot::quality);
    // keyboard.press() leaves both deliveries waiting in the loop, one from the tap and one from
    // Carbon.
    keyboard.press(tab, EventFlags::option);
    keyboard.press(tab, EventFlags::option | EventFlags::shift);
    // The queued work runs after this and must not reach into the destroyed center. Destruction
    // also removes the tap and the registrations, so a later ⌥Tab goes to the application.
    center.reset();
    desktop.simLoop.runUntilIdle();
    EXPECT_TRUE(presses.empty());
    EXPECT_EQ(desktop.simEventTaps.liveTaps(), 0u);
    EXPECT_TRUE(desktop.simHotKeys.registered().empty());
    press(tab, EventFlags::option);
    EXPECT_EQ(applicationKeyDowns, std::vector<std::uint16_t>{tab});
}

}  // namespace
