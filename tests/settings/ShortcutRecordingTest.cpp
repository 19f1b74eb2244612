#include <gmock/gmock.h>

#include "settings/SettingsScene.h"

namespace tervala::testing {
namespace {

using Mode = HotKeyCenter::Mode;
using Slot = Shortcut::Slot;

constexpr Shortcut optionTab{48, Shortcut::option};
constexpr Shortcut optionShiftTab{48, Shortcut::option | Shortcut::shift};
constexpr Shortcut controlOptionK{40, Shortcut::control | Shortcut::option};

class ShortcutRecordingTest : public SettingsScene {
protected:
    void SetUp() override {
        SettingsScene::SetUp();
        settings.show();
        settle();
        model().onChange = [this] { ++changes; };
    }
    void pressShortcut(Shortcut shortcut) { press(shortcut.keyCode, shortcut.eventFlags()); }
    Shortcut stored(Slot slot) const {
        return Shortcut::stored(slot, desktop.memoryDefaults, desktop.desktopConventions);
    }
    bool bothRegistered() const {
        return hotKeys.mode(Slot::quick) == Mode::carbon &&
               hotKeys.mode(Slot::quality) == Mode::carbon;
    }
    std::optional<SettingsModel::ShortcutMessage> message(Slot slot, std::string text) {
        return SettingsModel::ShortcutMessage{slot, std::move(text)};
    }
    // The system refuses the combination outright: taken elsewhere, and no tap to fall back on.
    void refuseBySystem(Shortcut shortcut) {
        desktop.simHotKeys.heldByOtherPrograms.insert({shortcut.keyCode, shortcut.modifiers});
        desktop.simEventTaps.creationFails = true;
    }

    int changes = 0;
};

TEST_F(ShortcutRecordingTest, AnAcceptedPressIsSavedRegisteredAndTold) {
    model().toggleRecording(Slot::quick);
    EXPECT_EQ(model().recordingSlot(), Slot::quick);
    EXPECT_EQ(hotKeys.mode(Slot::quick), Mode::none);
    EXPECT_EQ(hotKeys.mode(Slot::quality), Mode::none);

    pressShortcut(controlOptionK);
    EXPECT_EQ(model().recordingSlot(), std::nullopt);
    EXPECT_EQ(model().shortcut(Slot::quick), controlOptionK);
    EXPECT_EQ(stored(Slot::quick), controlOptionK);
    EXPECT_EQ(hotKeys.shortcuts().at(Slot::quick), controlOptionK);
    EXPECT_TRUE(bothRegistered());
    // The system holds the new combination under the quick slot's id, and not the old one.
    std::vector<std::pair<sim::SimHotKeys::Combination, std::uint32_t>> held;
    for (const auto& hotKey : desktop.simHotKeys.registered()) {
        held.emplace_back(hotKey.combination, hotKey.id.id);
    }
    EXPECT_THAT(held,
                ::testing::Contains(std::pair{
                    sim::SimHotKeys::Combination{40, Shortcut::control | Shortcut::option}, 1U}));
    EXPECT_EQ(held.size(), 2U);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(desktop.simKeyMonitors.count(), 0u);
}

TEST_F(ShortcutRecordingTest, RefusedPressesSayWhyAndRecordingGoesOn) {
    struct Case {
        KeyEvent event;
        std::string text;
    };
    const std::vector<Case> cases = {
        {{.keyCode = keyA}, "⌘ · ⌥ · ⌃ 중 하나를 누른 채로 누르십시오"},
        {{.keyCode = keyA, .flags = EventFlags::shift}, "⌘ · ⌥ · ⌃ 중 하나를 누른 채로 누르십시오"},
        {{.keyCode = keyQ, .flags = EventFlags::command},
         spoken({keyQ, Shortcut::command}) + " 키는 늘 쓰는 단축키라 쓸 수 없습니다"},
        {{.keyCode = tab, .flags = EventFlags::option | EventFlags::shift},
         spoken(optionShiftTab) + " 키는 고품질 번역 (AI)에 쓰고 있습니다"},
    };
    model().toggleRecording(Slot::quick);
    for (const auto& c : cases) {
        press(c.event.keyCode, c.event.flags);
        EXPECT_EQ(model().shortcutMessage(), message(Slot::quick, c.text)) << c.text;
        EXPECT_EQ(model().recordingSlot(), Slot::quick);
    }
    EXPECT_EQ(stored(Slot::quick), optionTab);
    EXPECT_EQ(changes, 0);
}

// On Dvorak the key that types C lies at the U.S. I: taking it would turn every copy into a
// translation.
TEST_F(ShortcutRecordingTest, TheKeyThatTypesCIsRefusedOnAnyLayout) {
    constexpr std::uint16_t usI = 34;
    desktop.simInputSources.asciiCapableLayout = sim::SimInputSources::dvorak;
    model().toggleRecording(Slot::quick);
    press(usI, EventFlags::command);
    EXPECT_EQ(model().shortcutMessage(),
              message(Slot::quick, "Command(⌘) + C 키는 늘 쓰는 단축키라 쓸 수 없습니다"));
    EXPECT_EQ(model().recordingSlot(), Slot::quick);
    EXPECT_EQ(stored(Slot::quick), optionTab);
}

TEST_F(ShortcutRecordingTest, EscapeEndsRecordingAndKeepsTheMessage) {
    model().toggleRecording(Slot::quality);
    press(keyA);
    press(SettingsModel::escapeKeyCode);
    EXPECT_EQ(model().recordingSlot(), std::nullopt);
    EXPECT_TRUE(bothRegistered());
    EXPECT_EQ(model().shortcutMessage()->slot, Slot::quality);
    EXPECT_EQ(desktop.simKeyMonitors.count(), 0u);
}

TEST_F(ShortcutRecordingTest, EveryKeyIsSwallowedWhileRecording) {
    ASSERT_TRUE(window().focusEditor());
    model().toggleRecording(Slot::quick);
    desktop.simWindows.type(u"가");
    EXPECT_EQ(window().editor()->string(), u"");
    press(SettingsModel::escapeKeyCode);
    desktop.simWindows.type(u"가");
    EXPECT_EQ(window().editor()->string(), u"가");
}

TEST_F(ShortcutRecordingTest, TheSameButtonCancelsAndTheOtherMovesRecording) {
    model().toggleRecording(Slot::quick);
    model().toggleRecording(Slot::quick);
    EXPECT_EQ(model().recordingSlot(), std::nullopt);
    EXPECT_TRUE(bothRegistered());

    model().toggleRecording(Slot::quick);
    model().toggleRecording(Slot::quality);
    EXPECT_EQ(model().recordingSlot(), Slot::quality);
    EXPECT_EQ(hotKeys.mode(Slot::quick), Mode::none);
    EXPECT_EQ(desktop.simKeyMonitors.count(), 1u);

    pressShortcut(controlOptionK);
    EXPECT_EQ(model().shortcut(Slot::quality), controlOptionK);
    EXPECT_EQ(model().shortcut(Slot::quick), optionTab);
}

TEST_F(ShortcutRecordingTest, ResetPutsTheDefaultBackUnlessTheOtherSlotHoldsIt) {
    model().toggleRecording(Slot::quality);
    pressShortcut(controlOptionK);
    model().toggleRecording(Slot::quick);
    pressShortcut(optionShiftTab);
    ASSERT_EQ(model().shortcut(Slot::quick), optionShiftTab);
    changes = 0;

    model().toggleRecording(Slot::quality);
    model().resetShortcut(Slot::quality);
    EXPECT_EQ(model().recordingSlot(), std::nullopt);
    EXPECT_EQ(model().shortcutMessage(),
              message(Slot::quality, spoken(optionShiftTab) + " 키는 다른 번역에 쓰고 있습니다"));
    EXPECT_EQ(stored(Slot::quality), controlOptionK);
    EXPECT_TRUE(bothRegistered());
    EXPECT_EQ(changes, 0);

    model().resetShortcut(Slot::quick);
    model().resetShortcut(Slot::quality);
    EXPECT_EQ(stored(Slot::quick), optionTab);
    EXPECT_EQ(stored(Slot::quality), optionShiftTab);
    EXPECT_EQ(model().shortcutMessage(), std::nullopt);
    EXPECT_EQ(changes, 2);
}

TEST_F(ShortcutRecordingTest, ACombinationTheSystemRefusesIsUndoneWithThePermission) {
    refuseBySystem(controlOptionK);
    model().toggleRecording(Slot::quick);
    pressShortcut(controlOptionK);
    EXPECT_EQ(model().shortcutMessage(),
              message(Slot::quick, spoken(controlOptionK) +
                                       " 키는 쓸 수 없는 조합입니다. 다른 키를 고르십시오"));
    EXPECT_EQ(model().recordingSlot(), std::nullopt);
    EXPECT_EQ(stored(Slot::quick), optionTab);
    EXPECT_EQ(model().shortcut(Slot::quick), optionTab);
    EXPECT_TRUE(bothRegistered());
    EXPECT_EQ(changes, 0);
}

TEST_F(ShortcutRecordingTest, WithoutThePermissionARefusedCombinationIsKept) {
    refuseBySystem(controlOptionK);
    desktop.simPermission.trusted = false;
    model().toggleRecording(Slot::quick);
    pressShortcut(controlOptionK);
    EXPECT_EQ(model().shortcutMessage(), std::nullopt);
    EXPECT_EQ(stored(Slot::quick), controlOptionK);
    EXPECT_EQ(model().shortcut(Slot::quick), controlOptionK);
    EXPECT_EQ(hotKeys.mode(Slot::quick), Mode::none);
    EXPECT_EQ(changes, 1);
}

TEST_F(ShortcutRecordingTest, ClosingTheWindowEndsRecordingWithoutSaving) {
    model().toggleRecording(Slot::quick);
    window().close();
    EXPECT_EQ(model().recordingSlot(), std::nullopt);
    EXPECT_TRUE(bothRegistered());
    EXPECT_EQ(desktop.simKeyMonitors.count(), 0u);
    EXPECT_EQ(stored(Slot::quick), optionTab);
}

TEST_F(ShortcutRecordingTest, WithoutAMonitorRecordingStillEndsCleanly) {
    desktop.simKeyMonitors.refusesMonitors = true;
    model().toggleRecording(Slot::quick);
    EXPECT_EQ(model().recordingSlot(), Slot::quick);
    model().cancelRecording();
    EXPECT_EQ(model().recordingSlot(), std::nullopt);
    EXPECT_TRUE(bothRegistered());
}

}  // namespace
}  // namespace tervala::testing
