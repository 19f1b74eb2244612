#include <gtest/gtest.h>

#include "Tervala/desktop/Keyboard.h"
#include "platform/sim/SimPlatform.h"
#include "support/Spawn.h"

using namespace std::chrono_literals;
using tervala::Keyboard;
using tervala::KeyEvent;
using tervala::sim::SimInputSources;
using tervala::sim::SimKeyboard;
namespace EventFlags = tervala::EventFlags;

namespace {

class KeyboardTest : public ::testing::Test {
protected:
    // Runs the commit as a task; its result and end time land here.
    tervala::TaskHandle startCommit() { return tervala::spawn(sim.simLoop, commit()); }
    tervala::Task<> commit() {
        committed = co_await keyboard.commitComposition();
        endedAt = sim.simLoop.now();
    }

    tervala::sim::SimPlatform sim;
    Keyboard keyboard{sim.keyEventPoster(), sim.inputSources()};
    std::optional<bool> committed;
    std::optional<tervala::Duration> endedAt;
};

TEST_F(KeyboardTest, PressCarriesExactlyItsFlagsWhileTheUserHoldsCommand) {
    sim.simKeyboard.heldModifiers = EventFlags::command;
    keyboard.press(126, EventFlags::shift | EventFlags::option);
    keyboard.press(124, 0);
    const std::vector<SimKeyboard::Posted> expected{
        {0ms, {KeyEvent::keyDown, 126, 0xA0000, false}},
        {0ms, {KeyEvent::keyUp, 126, 0xA0000, false}},
        {0ms, {KeyEvent::keyDown, 124, 0, false}},
        {0ms, {KeyEvent::keyUp, 124, 0, false}},
    };
    EXPECT_EQ(sim.simKeyboard.posted, expected);
}

TEST_F(KeyboardTest, NothingIsPostedWhenEventsCannotBeMade) {
    sim.simKeyboard.canCreateEvents = false;
    keyboard.press(9, EventFlags::command);
    EXPECT_TRUE(sim.simKeyboard.posted.empty());
}

TEST_F(KeyboardTest, PlainLayoutHasNothingToCommit) {
    sim.simInputSources.current = SimInputSources::us;
    startCommit();
    sim.simLoop.runUntilIdle();
    EXPECT_EQ(committed, false);
    EXPECT_EQ(endedAt, 0ms);
    EXPECT_TRUE(sim.simInputSources.selections.empty());
}

TEST_F(KeyboardTest, UnreadableSourcesSwitchNothing) {
    sim.simInputSources.current = std::nullopt;
    startCommit();
    sim.simLoop.runUntilIdle();
    EXPECT_EQ(committed, false);

    committed.reset();
    sim.simInputSources.current = SimInputSources::korean;
    sim.simInputSources.asciiCapableLayout = std::nullopt;
    startCommit();
    sim.simLoop.runUntilIdle();
    EXPECT_EQ(committed, false);
    EXPECT_TRUE(sim.simInputSources.selections.empty());
}

TEST_F(KeyboardTest, KoreanInputMethodCommitsTheSyllableIntoTheField) {
    sim.desktop.launchWithTextField(501, "com.example.notes", u"");
    sim.simInputSources.current = SimInputSources::korean;
    sim.desktop.typeAt(0ms, u"안녕하", true);
    sim.simLoop.runUntilIdle();
    EXPECT_EQ(sim.desktop.focusedElement()->value, u"안녕");

    startCommit();
    sim.simLoop.advance(29ms);
    EXPECT_EQ(sim.simInputSources.current, SimInputSources::us);
    EXPECT_EQ(sim.desktop.focusedElement()->value, u"안녕하");
    sim.simLoop.advance(1ms);
    EXPECT_EQ(sim.simInputSources.current, SimInputSources::korean);
    EXPECT_FALSE(committed);
    sim.simLoop.advance(60ms);
    EXPECT_EQ(committed, true);
    EXPECT_EQ(endedAt, 90ms);
    EXPECT_EQ(sim.simInputSources.selections,
              (std::vector<std::string>{SimInputSources::us, SimInputSources::korean}));
}

TEST_F(KeyboardTest, CancelledCommitStillSelectsTheUserSourceAgain) {
    sim.simInputSources.current = SimInputSources::korean;
    tervala::TaskHandle handle = startCommit();
    sim.simLoop.advance(10ms);
    handle.cancel();
    sim.simLoop.runUntilIdle();
    EXPECT_EQ(committed, true);
    EXPECT_EQ(sim.simInputSources.current, SimInputSources::korean);
}

}  // namespace
