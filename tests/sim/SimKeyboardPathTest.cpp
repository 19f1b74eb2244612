/*
 * Follows simulated key presses from the user's keyboard through registered hot keys and event
 * taps to the application. The fixture records what reaches the application, and the tests compare
 * that with what the hot key handler and the taps saw. A tap takes part once the permission is
 * granted, its run loop source is added and it is enabled. A stage that consumes a key-down hides
 * it from the later stages, while the key-up still reaches the application.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/sim/SimPlatform.h"
#include "platform/sim/SimUserKeyboard.h"

using tervala::EventTaps;
using tervala::HotKeys;
using tervala::KeyEvent;
using tervala::sim::SimPlatform;
using tervala::sim::SimUserKeyboard;
namespace EventFlags = tervala::EventFlags;

namespace {

constexpr std::uint16_t keyA = 0;
// The modifier value for hot key registration; simulated presses carry EventFlags::command
// instead.
constexpr std::uint32_t command = 0x100;

// The road of the user's keys: registered hot keys, then the taps, then the application.
class SimKeyboardPathTest : public testing::Test {
protected:
    void SetUp() override {
        desktop.keyPath.application = [this](const KeyEvent& event) {
            application.push_back(event);
        };
    }
    // A tap that records what it sees and swallows key A.
    EventTaps::TapRef addTap(std::vector<std::uint32_t>& seen) {
        // simPermission.trusted must be true before this runs, because creation gives no tap
        // without it.
        auto& taps = desktop.simEventTaps;
        const auto tap = taps.eventTapCreate([&seen](std::uint32_t type, const KeyEvent& event) {
            seen.push_back(type);
            // Returning nullopt swallows the event; returning the event hands it on.
            return event.keyCode == keyA ? std::nullopt : std::optional(event);
        });
        EXPECT_TRUE(tap);
        taps.addSource(taps.createRunLoopSource(*tap));
        taps.eventTapEnable(*tap, true);
        return *tap;
    }

    // Declared before keyboard, which is built from desktop.keyPath and so needs it to exist
    // first.
    SimPlatform desktop;
    SimUserKeyboard keyboard{desktop.keyPath};
    std::vector<KeyEvent> application;
};

TEST_F(SimKeyboardPathTest, KeyPressesCarryFlagsRepeatsAndRelease) {
    keyboard.capsLock = true;
    // The last argument counts the repeats after the first press: 2 gives one plain key-down, two
    // marked as repeats, and one key-up.
    keyboard.press(keyA, EventFlags::shift, 2);
    const auto flags = EventFlags::shift | EventFlags::capsLock;
    EXPECT_EQ(application, (std::vector<KeyEvent>{{KeyEvent::keyDown, keyA, flags, false},
                                                  {KeyEvent::keyDown, keyA, flags, true},
                                                  {KeyEvent::keyDown, keyA, flags, true},
                                                  {KeyEvent::keyUp, keyA, flags, false}}));
}

TEST_F(SimKeyboardPathTest, RegistrationRefusesTakenCombinations) {
    auto& hotKeys = desktop.simHotKeys;
    hotKeys.heldByOtherPrograms.insert({49, command});
    EXPECT_EQ(hotKeys.registerEventHotKey(49, command, {1, 1}).status,
              HotKeys::eventHotKeyExistsErr);
    const auto first = hotKeys.registerEventHotKey(keyA, command, {1, 1});
    ASSERT_EQ(first.status, 0);
    ASSERT_TRUE(first.ref);
    // A different id does not help: the key and modifiers alone decide whether a combination is
    // taken.
    EXPECT_EQ(hotKeys.registerEventHotKey(keyA, command, {1, 2}).status,
              HotKeys::eventHotKeyExistsErr);
    EXPECT_EQ(hotKeys.unregisterEventHotKey(*first.ref), 0);
    // A reference can be given back once; the second attempt reports an error status, and the
    // combination is free for the next registration.
    EXPECT_NE(hotKeys.unregisterEventHotKey(*first.ref), 0);
    EXPECT_EQ(hotKeys.registerEventHotKey(keyA, command, {1, 2}).status, 0);
}

TEST_F(SimKeyboardPathTest, HotKeysComeBeforeTapsAndTheApplication) {
    std::vector<std::uint32_t> pressedIds;
    desktop.simHotKeys.installEventHandler([&](HotKeys::EventHotKeyID id) {
        pressedIds.push_back(id.id);
        return HotKeys::Status{0};
    });
    desktop.simHotKeys.registerEventHotKey(keyA, command, {1, 7});
    desktop.simPermission.trusted = true;
    std::vector<std::uint32_t> tapSaw;
    addTap(tapSaw);

    // Caps lock adds a flag that the registration did not name, and the hot key must match all the
    // same.
    keyboard.capsLock = true;
    keyboard.press(keyA, EventFlags::command, 3);
    // Three repeats follow the first press, yet the handler runs once and the repeats reach
    // neither the tap nor the application.
    EXPECT_EQ(pressedIds, std::vector<std::uint32_t>{7});
    EXPECT_TRUE(tapSaw.empty());
    // Only the key-up goes on, and taps listen for key-downs alone.
    ASSERT_EQ(application.size(), 1u);
    EXPECT_EQ(application[0].type, KeyEvent::keyUp);
}

TEST_F(SimKeyboardPathTest, TapsNeedThePermissionTheirSourceAndToBeOn) {
    auto& taps = desktop.simEventTaps;
    EXPECT_FALSE(taps.eventTapCreate([](std::uint32_t, const KeyEvent& e) { return e; }));
    desktop.simPermission.trusted = true;
    std::vector<std::uint32_t> seen;
    const auto tap = addTap(seen);
    keyboard.press(keyA, 0);
    keyboard.press(1, 0);
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{KeyEvent::keyDown, KeyEvent::keyDown}));
    EXPECT_EQ(application.size(), 3u);  // A's key-up, then key 1 down and up

    // The tap is told of its own disabling through the same callback, which makes this the third
    // entry in seen after the two key-downs.
    taps.disableBySystem(KeyEvent::tapDisabledByTimeout);
    EXPECT_EQ(seen.back(), KeyEvent::tapDisabledByTimeout);
    EXPECT_EQ(taps.listeningTaps(), 0u);
    keyboard.press(keyA, 0);
    // With the tap off, key A is no longer swallowed, so both its down and up arrive: 3 + 2 = 5.
    EXPECT_EQ(application.size(), 5u);

    // Enabled again first, so that the silence afterwards comes from the invalidation and not from
    // the earlier disabling.
    taps.eventTapEnable(tap, true);
    taps.invalidate(tap);
    EXPECT_EQ(taps.liveTaps(), 0u);
    keyboard.press(keyA, 0);
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(SimKeyboardPathTest, NewestTapSeesKeysFirst) {
    desktop.simPermission.trusted = true;
    std::vector<std::uint32_t> older;
    std::vector<std::uint32_t> newer;
    addTap(older);
    addTap(newer);
    keyboard.press(keyA, 0);
    // The newer tap swallows key A, so the older one has nothing left to see.
    EXPECT_EQ(newer.size(), 1u);
    EXPECT_TRUE(older.empty());
}

}  // namespace
