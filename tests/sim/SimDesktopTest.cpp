/*
 * Checks the simulated desktop itself: its text field, pasteboard, clock, keyboard layouts and
 * permission. A posted key goes from Keyboard through the key event poster to the front
 * application, where the focused field acts on it; the user's own keys enter through keyPath
 * instead. Simulated time moves when simLoop is advanced, so timed typing and clipboard writes
 * fall on an exact millisecond. The tests start from the state the fixture makes, one application
 * with a two-line text and the permission granted.
 */
#include <gtest/gtest.h>

#include "Tervala/desktop/Keyboard.h"
#include "platform/AXNames.h"
#include "platform/sim/SimPlatform.h"

using namespace std::chrono_literals;
using tervala::KeyEvent;
using tervala::TextRange;
using tervala::sim::SimElement;
using tervala::sim::SimInputSources;
namespace EventFlags = tervala::EventFlags;

namespace {

class SimDesktopTest : public ::testing::Test {
protected:
    SimDesktopTest() {
        sim.simPermission.trusted = true;
        sim.desktop.launchWithTextField(501, "com.example.notes", u"첫 줄\n안녕하세요");
    }

    // Dereferences the focus without a check, relying on the launch above having focused a field.
    SimElement& field() { return *sim.desktop.focusedElement(); }
    void press(std::uint16_t keyCode, std::uint64_t flags) { keyboard.press(keyCode, flags); }

    tervala::sim::SimPlatform sim;
    tervala::Keyboard keyboard{sim.keyEventPoster(), sim.inputSources()};
};

TEST_F(SimDesktopTest, SelectCopyPasteAndUndoLikeAnEditor) {
    // Option+Shift+Up extends the selection from the caret at 9 back to the paragraph start at 4.
    press(126, EventFlags::shift | EventFlags::option);
    EXPECT_EQ(field().selection, (TextRange{4, 5}));
    press(8, EventFlags::command);
    EXPECT_EQ(sim.pasteboard().string(tervala::Pasteboard::plainTextType), "안녕하세요");

    sim.simPasteboard.setString("Hello");
    // Pasting over the selection is one undo step, and undoing it puts back the old selection
    // along with the text.
    press(9, EventFlags::command);
    EXPECT_EQ(field().value, u"첫 줄\nHello");
    EXPECT_EQ(field().undoHistory.size(), 1u);
    press(6, EventFlags::command);
    EXPECT_EQ(field().value, u"첫 줄\n안녕하세요");
    EXPECT_EQ(field().selection, (TextRange{4, 5}));

    // The right arrow collapses a selection to its end, 4 + 5 = 9.
    press(124, 0);
    EXPECT_EQ(field().selection, (TextRange{9, 0}));
}

TEST_F(SimDesktopTest, ParagraphStartGoesBackALineFromTheStartOfOne) {
    field().selection = {4, 0};
    press(126, EventFlags::shift | EventFlags::option);
    EXPECT_EQ(field().selection, (TextRange{0, 4}));
}

TEST_F(SimDesktopTest, CopyWithNothingSelectedOrInADeafAppLeavesThePasteboard) {
    // The change count would also reveal a second write of the same contents, which comparing the
    // text would not.
    const auto count = sim.pasteboard().changeCount();
    press(8, EventFlags::command);
    field().selection = {0, 3};
    sim.desktop.frontApplication()->answersCopy = false;
    press(8, EventFlags::command);
    EXPECT_EQ(sim.pasteboard().changeCount(), count);
}

TEST_F(SimDesktopTest, CommandsFollowTheLayoutsLetters) {
    sim.simInputSources.current = SimInputSources::dvorak;
    field().selection = {0, 3};
    press(8, EventFlags::command);  // Command+J on Dvorak
    EXPECT_TRUE(sim.simPasteboard.contents.empty());
    press(34, EventFlags::command);  // the key that types "c" there
    EXPECT_EQ(sim.pasteboard().string(tervala::Pasteboard::plainTextType), "첫 줄");
}

TEST_F(SimDesktopTest, HeldCommandDoesNotChangeWhatAPostedKeyDoes) {
    // The flags carried by the posted event decide what it does; the held Command is still
    // reported by hardwareModifierFlags().
    sim.simKeyboard.heldModifiers = EventFlags::command;
    press(126, EventFlags::shift | EventFlags::option);
    EXPECT_EQ(field().selection, (TextRange{4, 5}));
    EXPECT_EQ(sim.keyEventPoster().hardwareModifierFlags(), EventFlags::command);
}

TEST_F(SimDesktopTest, UserKeysReachTheFrontApplication) {
    field().selection = {0, 3};
    sim.keyPath.userKeyEvent({KeyEvent::keyDown, 8, EventFlags::command, false});
    EXPECT_EQ(sim.pasteboard().string(tervala::Pasteboard::plainTextType), "첫 줄");
}

// Without the permission the desktop neither answers the program nor takes its keys; the
// user's own keys still work.
TEST_F(SimDesktopTest, WithoutThePermissionTheProgramIsCutOff) {
    sim.simPermission.trusted = false;
    const auto application = sim.accessibility().createApplication(501);
    EXPECT_EQ(sim.accessibility()
                  .copyAttributeValue(application, tervala::AXAttribute::focusedUIElement)
                  .status,
              tervala::AXError::apiDisabled);
    EXPECT_EQ(
        sim.accessibility().isAttributeSettable(application, tervala::AXAttribute::value).status,
        tervala::AXError::apiDisabled);

    sim.simPasteboard.setString("Hello");
    press(9, EventFlags::command);
    EXPECT_EQ(field().value, u"첫 줄\n안녕하세요");
    // The same Command+V, entered as a user key, does paste, at the caret at the end of the text.
    sim.keyPath.userKeyEvent({KeyEvent::keyDown, 9, EventFlags::command, false});
    EXPECT_EQ(field().value, u"첫 줄\n안녕하세요Hello");
}

TEST_F(SimDesktopTest, TypingAtAMomentWithASyllableInComposition) {
    sim.simInputSources.current = SimInputSources::korean;
    // Due at 2 s: after 1999 ms nothing has changed, and 1 ms later the text is there. The last
    // syllable stays in composition and out of value until switching the input source commits it.
    sim.desktop.typeAt(2s, u"하하", true);
    sim.simLoop.advance(1999ms);
    EXPECT_EQ(field().value, u"첫 줄\n안녕하세요");
    sim.simLoop.advance(1ms);
    EXPECT_EQ(field().value, u"첫 줄\n안녕하세요하");
    EXPECT_EQ(field().composition, u"하");
    sim.simInputSources.selectInputSource(SimInputSources::us);
    EXPECT_EQ(field().value, u"첫 줄\n안녕하세요하하");
    EXPECT_TRUE(field().composition.empty());
}

TEST_F(SimDesktopTest, ClipboardManagerWritesAtItsMomentAndSkipsMarkedContents) {
    sim.simPasteboard.clipboardManagerWritesAt(
        300ms, {{{"public.utf8-plain-text", tervala::dataOf("x")}}});
    // The transient marker keeps these contents out of the clipboard history, so the two writes
    // leave one entry.
    sim.simPasteboard.setContents(
        {{{"public.utf8-plain-text", {}}, {"org.nspasteboard.TransientType", {}}}});
    // Taken after the test's own write, so the later difference comes from the write due at 300
    // ms.
    const auto count = sim.pasteboard().changeCount();
    sim.simLoop.advance(300ms);
    EXPECT_NE(sim.pasteboard().changeCount(), count);
    EXPECT_EQ(sim.simPasteboard.clipboardHistory.size(), 1u);
}

TEST_F(SimDesktopTest, WorkspaceReportsTheFrontApplicationAndOpenedAddresses) {
    sim.desktop.launch(502, "com.example.browser");
    // Launching does not bring an application to the front; 501 stays there until bringToFront().
    EXPECT_EQ(sim.workspace().frontmostApplication()->processIdentifier, 501);
    sim.desktop.bringToFront(502);
    EXPECT_EQ(sim.workspace().frontmostApplication()->bundleIdentifier, "com.example.browser");
    EXPECT_TRUE(sim.workspace().openURL("x-apple.systempreferences:"));
    EXPECT_EQ(sim.simWorkspace.openedURLs,
              (std::vector<std::string>{"x-apple.systempreferences:"}));
}

}  // namespace
